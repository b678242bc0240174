#pragma once

// Panel 0 of the grossing screen: the grossing form laid out from the case type's configuration.
// The gross description editor is the form's textField.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/FormFieldSetting.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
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
    void buildLayout(GrossingAreaBloc* form);
    QWidget* fieldFor(FormFieldSetting& field, int layoutNumber);
    QWidget* makeField(FormFieldSetting& field, int layoutNumber);
    void showFirstMissing();
    QWidget* rowField(FormFieldSetting& field);
    void followGrossingScreen();

    AccountCaseTypeConfig m_caseTypeConfig;
    QPointer<QScrollArea> m_mainScroll;
    QList<QPair<QString, QPointer<QWidget>>> m_fields; // lower-case key and component
    QLabel* m_cassettes = nullptr;
    QHBoxLayout* m_columns = nullptr;
    QHBoxLayout* m_rows = nullptr;
    QList<FormFieldSetting> m_mandatory;
    bool m_hasDescriptionEditor = false;
    QList<CaseMaterialInfoModel> m_screenCassettes; // the screen's list last followed
};
