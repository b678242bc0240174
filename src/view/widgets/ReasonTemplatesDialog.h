#pragma once

#include "view/login/bloc/LoginBlocStates.h"
#include "view/widgets/KeyedRoute.h"
#include "view/widgets/bloc/ReasonTemplates.h"

#include <QPointer>

class LoginBloc;
class QLabel;
class QPushButton;
namespace templatewidgets {
class ChipArea;
class LimitedTextEdit;
} // namespace templatewidgets

// What the override and re-embedding reason dialogs share: a rounded dark-blue dialog drawn from
// the sign-in state holder's loaded state, with a reason field of at most 500 characters, the
// organisation's templates as chips that write their text into it, and "Done" once the reason
// holds more than blanks. Escape closes it as its close icon does.
class ReasonTemplatesDialog : public KeyedRoute {
    Q_OBJECT
public:
    using TemplateList = QList<OrganizationCommentsModel> LoginLoadedState::*;

    ReasonTemplatesDialog(QWidget* window, const QString& title, TemplateList templates);

    QString reason() const { return m_value.reason; }
    QStringList selectedTemplateIds() const { return m_value.selectedTemplateIds; }

    // Toggles template `index` of the loaded list.
    void templateOnTap(int index);

protected:
    LoginBloc& loginBloc() const;
    virtual void onTapOfDoneBtn() = 0;
    // The close icon and Escape.
    virtual void closeWithoutDone() = 0;

    bool handleKey(QKeyEvent* event) override;

private:
    void render();
    void edited();
    QList<OrganizationCommentsModel> templates() const;

    TemplateList m_templates;
    reasontemplates::ReasonValue m_value;
    QWidget* m_window;
    templatewidgets::LimitedTextEdit* m_field = nullptr;
    templatewidgets::ChipArea* m_chips = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_close = nullptr;
    bool m_settingText = false;
};
