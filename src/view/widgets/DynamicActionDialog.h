#pragma once

#include "data/models/DialogActionModel.h"
#include "utils/widgets/OverlayDialog.h"

#include <QList>

// A small alert asking the user to pick one of several actions. A button first closes the
// dialog, then runs its callback; a click beside it or Esc closes it without any action.
class DynamicActionDialog : public OverlayDialog {
    Q_OBJECT
public:
    DynamicActionDialog(QWidget* window, const QString& title, const QString& message,
                        QList<DialogActionModel> actions);

protected:
    void dismissRequested() override;

private:
    QList<DialogActionModel> m_actions;
};
