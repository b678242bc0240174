#pragma once

#include "utils/widgets/OverlayDialog.h"
#include "view/login/bloc/LoginBlocEvents.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class QScrollArea;

// The choice of account when the signed-in e-mail has accounts in several applications. It
// closes only with a choice: neither a click beside it nor Esc closes it.
class MultipleAccountPopup : public OverlayDialog {
    Q_OBJECT
public:
    MultipleAccountPopup(QWidget* window, QList<AccountEntry> accounts);

    // "organisation" or "organisation-state"; a state that is empty or "null" is left out.
    static QString shownText(const AccountEntry& entry);

    // Shows the choice over the window of `screen` and completes with the chosen entry; nothing
    // when the dialog went away without a choice.
    static QCoro::Task<std::optional<AccountEntry>> choose(QWidget* screen, QList<AccountEntry> accounts);

    std::optional<AccountEntry> chosen() const { return m_chosen; }
    QScrollArea* list() const { return m_list; }

signals:
    void accountChosen();

private:
    QList<AccountEntry> m_accounts;
    std::optional<AccountEntry> m_chosen;
    QScrollArea* m_list = nullptr;
};
