/*
 * Lets the user compose a reason by typing, by tapping template chips, or both. m_value holds the
 * reason with the ids of the selected templates: edited() updates it from the field,
 * templateOnTap() updates it and writes the text back to the field. Both then call render(), which
 * brings the chips, the Done button and the panel's size into line. render() also runs on each
 * login state change, since the templates are read from that state.
 */
#include "view/widgets/ReasonTemplatesDialog.h"

#include "app/CorvaLog.h"
#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// templates is a pointer to a member of LoginLoadedState: it picks which of the state's lists to
// offer and holds no templates itself.
ReasonTemplatesDialog::ReasonTemplatesDialog(QWidget* window, const QString& title, TemplateList templates)
    : KeyedRoute(window), m_templates(templates), m_window(hostWindow(window))
{
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("reasonDialogPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("reasonDialogBody"));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 8, 0);
    m_close = padwidgets::closeIcon(32, header);
    m_close->setObjectName(QStringLiteral("reasonClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { closeWithoutDone(); });
    QLabel* heading = padwidgets::title(title, 22, header);
    heading->setObjectName(QStringLiteral("reasonTitle"));
    // An empty space as wide as the close button balances it, so that the title sits near the
    // middle of the header.
    row->addSpacing(m_close->width());
    row->addWidget(heading, 1);
    row->addWidget(m_close);
    outer->addWidget(header);

    auto* body = new templatewidgets::ClickBody(
        [this] {
            if (m_field)
                m_field->setFocus(Qt::MouseFocusReason);
        },
        frame);
    body->setObjectName(QStringLiteral("reasonDialogBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    outer->addWidget(body, 1);

    templatewidgets::CountedField field =
        templatewidgets::countedField(QStringLiteral("Reason"), QStringLiteral("Add Reason..."),
                                      reasontemplates::kMaxLength, QStringLiteral("reasonField"), body);
    m_field = field.edit;
    connect(m_field, &QPlainTextEdit::textChanged, this, &ReasonTemplatesDialog::edited);
    column->addWidget(field.box, 3);

    m_chips = new templatewidgets::ChipArea([this](int index) { templateOnTap(index); }, body);
    column->addWidget(m_chips, 2);

    m_done = new padwidgets::GlowButton(QStringLiteral("Done"), body);
    m_done->setObjectName(QStringLiteral("reasonDone"));
    m_done->setFixedSize(120, 40);
    connect(m_done, &QPushButton::clicked, this, [this] { onTapOfDoneBtn(); });
    column->addWidget(m_done, 0, Qt::AlignHCenter);

    connect(&loginBloc(), &BlocBase::stateChanged, this, &ReasonTemplatesDialog::render);
    render();
}

LoginBloc& ReasonTemplatesDialog::loginBloc() const
{
    return CorvaLog::current().get<LoginBloc>();
}

// Reads the list afresh from the current state on each call; it is empty while the login state is
// not the loaded one.
QList<OrganizationCommentsModel> ReasonTemplatesDialog::templates() const
{
    const auto* loaded = std::get_if<LoginLoadedState>(&loginBloc().state());
    return loaded ? loaded->*m_templates : QList<OrganizationCommentsModel>();
}

void ReasonTemplatesDialog::render()
{
    const bool loaded = std::holds_alternative<LoginLoadedState>(loginBloc().state());
    // Without the workstation's configuration the dialog shows nothing; Escape still closes it.
    panel()->setVisible(loaded);
    const QList<OrganizationCommentsModel> list = templates();
    const QSize area = m_window ? m_window->size() : QSize(1280, 800);
    // The panel is lower when there are no chips to show. For the fallback area of 1280 x 800 it
    // is 768 x 320 without templates and 768 x 480 with them.
    panel()->setFixedSize(int(area.width() * 0.6), int(area.height() * (list.isEmpty() ? 0.4 : 0.6)));
    m_chips->setVisible(!list.isEmpty());
    const QStringList selected = m_value.selectedTemplateIds;
    // The function refers to the local list and selection, so it is valid only until render()
    // returns. Ids are compared as text because the selection stores them as strings.
    m_chips->show(list,
                  [&list, &selected](int i) { return selected.contains(QString::number(list.at(i).id)); });
    m_done->setVisible(reasontemplates::showsDone(m_value.reason));
}

void ReasonTemplatesDialog::edited()
{
    // setPlainText emits textChanged as well. Without this test, text written by templateOnTap
    // would be handled as if the user had typed it.
    if (m_settingText)
        return;
    m_value = reasontemplates::edited(m_value, m_field->toPlainText());
    render();
}

void ReasonTemplatesDialog::templateOnTap(int index)
{
    const QList<OrganizationCommentsModel> list = templates();
    // The list is read again at the tap and may differ from the one the chips were drawn from, so
    // the index is checked against the current one.
    if (index < 0 || index >= list.size())
        return;
    const reasontemplates::Toggled toggled = reasontemplates::templateOnTap(m_value, list.at(index));
    // A refused toggle returns before anything is stored, so the reason and the selection stay as
    // they were.
    if (toggled.refused) {
        Utils::showSnackBar(reasontemplates::kLimitExceeded);
        return;
    }
    m_value = toggled.value;
    // The flag covers just the write to the field; render() is then called once by hand.
    // setPlainText puts the caret at the start, so it is moved to the end for further typing.
    m_settingText = true;
    m_field->setPlainText(m_value.reason);
    m_field->moveCursor(QTextCursor::End);
    m_settingText = false;
    render();
}

// Escape closes the dialog the same way as the close button; false marks any other key as not
// handled here.
bool ReasonTemplatesDialog::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    closeWithoutDone();
    return true;
}

#include "moc_ReasonTemplatesDialog.cpp"
