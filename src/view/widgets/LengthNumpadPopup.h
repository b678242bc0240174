#pragma once

#include "view/widgets/PadDialog.h"

#include <functional>

class QLineEdit;
class QPushButton;

// The "Core Length" pad: core lengths typed as one text of comma-separated values. It checks
// nothing; Done and Enter hand the text to the caller and close.
class LengthNumpadPopup : public PadContent {
    Q_OBJECT
public:
    LengthNumpadPopup(QWidget* window, const QString& value, std::function<void(const QString&)> onDone);

    // Shows the pad in its blue dialog over the window.
    static PadDialog* showInDialog(QWidget* window, const QString& value,
                                   std::function<void(const QString&)> onDone);

    bool handleKey(QKeyEvent* event) override;
    void focusMovedToNothing() override;
    void takeFirstFocus() override;

    void dialedNumber(const QString& key);
    void onSubmit();

private:
    void refreshDone();
    void closeByIcon();

    std::function<void(const QString&)> m_onDone;
    QString m_initialText;
    QLineEdit* m_field = nullptr;
    QPushButton* m_done = nullptr;
    QWidget* m_doneBlank = nullptr;
    QPushButton* m_closeIcon = nullptr;
};
