#pragma once

// The verification case screen until its own issue lands: it names the open case, lists its
// jars with their state, verifies jars from the scanner and leads back to the home.

#include <QWidget>

class QLabel;
class QListWidget;
class VerificationAreaBloc;

class VerificationCaseStandIn : public QWidget {
    Q_OBJECT
public:
    explicit VerificationCaseStandIn(const QString& scanData, QWidget* parent = nullptr);

    // "A — Skin, back — Verified": a jar's row.
    static QString jarState(bool verified, bool siteNotSubmitted);

private:
    void render();
    void handleBarcodeScan(const QString& code);

    VerificationAreaBloc& m_area;
    QString m_scanData;
    QLabel* m_title = nullptr;
    QListWidget* m_jars = nullptr;
};
