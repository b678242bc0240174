#pragma once

// Panel 0 of the grossing screen. Until the configurable grossing form exists this stand-in shows
// what the station handed the form (the chosen template, the description, the jar's cassettes)
// and lets the description be edited, so that saving and leaving work end to end.

#include "data/models/AccountCaseTypeConfig.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class GrossingAreaBloc;

class GrossingAreaWidget : public QWidget {
    Q_OBJECT
public:
    GrossingAreaWidget(AccountCaseTypeConfig caseTypeConfig, QScrollArea* mainScroll,
                       QWidget* parent = nullptr);

private:
    void render();
    void sendStartValues(GrossingAreaBloc& form);

    AccountCaseTypeConfig m_caseTypeConfig;
    QLabel* m_template = nullptr;
    QLabel* m_cassettes = nullptr;
    QPlainTextEdit* m_description = nullptr;
    bool m_rendering = false;
};
