#pragma once

// The "Case Assembly" tab of the home: one scan field that routes a label by the station's scan
// mode (Case: the case loads and its screen opens; Bulk: a four-part slide label opens the bulk
// scan screen), and the Bulk / Case switch.

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ToggleButton;

class CaseAssemblyScaningPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInvalidBulkScan = QStringLiteral("Enter valid Scan Material ID!");
    static inline const QString kBulkHint = QStringLiteral("Scan Material ID");
    static inline const QString kCaseHint = QStringLiteral("Scan Accession# / Material ID");
    static inline const QString kModeNotStored =
        QStringLiteral("The scan mode could not be stored on this workstation.");

    // The stored mode, Case when true; Bulk when unset or when the preferences cannot be read.
    static bool storedCaseMode();

    explicit CaseAssemblyScaningPage(QWidget* parent = nullptr);

    // Routes a text by the stored mode; blanks alone do nothing. Gives whether it was routed.
    bool routeScan(const QString& text);
    QLineEdit* field() const { return m_field; }

private:
    void scanModeHandle();
    void modeChanged(bool caseMode);
    void refresh();

    QLineEdit* m_field = nullptr;
    QPushButton* m_arrow = nullptr;
    QLabel* m_error = nullptr;
    QStackedWidget* m_switch = nullptr;
    ToggleButton* m_toggle = nullptr;
    std::optional<bool> m_caseMode;
};
