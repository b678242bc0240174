/*
 * Builds the comment dialog and runs it from the first focus to the closing. Each edit goes
 * through edited(), which puts the text through qaview::editedComment and then lets
 * refreshButton() decide whether the button shows. There are two ways out: submit() closes and
 * hands the trimmed text to the callback, while discard(), reached by the close button or Esc,
 * closes without calling it. Showing the popup sets the application's popup flag and the dialog's
 * finished signal clears it, so both ways out must end in closeRoute().
 */
#include "view/qa_flags/QACommentPopup.h"

#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/qa_flags/bloc/QAViewRules.h"
#include "view/widgets/PadWidgets.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

QACommentPopup::QACommentPopup(QWidget* window, const QString& comment,
                               std::function<void(const QString&)> onSubmit)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_start(comment.trimmed()),
      m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("qaCommentPopup"));
    QWidget* host = OverlayDialog::hostWindow(window);
    // Without a host window the size falls back to 1280 x 800, which makes the panel below 640 x
    // 440: half the width and 55 percent of the height.
    const QSize area = host ? host->size() : QSize(1280, 800);

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("qaCommentPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("qaCommentBody"), 12, 10);
    frame->setFixedSize(area.width() / 2, int(area.height() * 0.55));

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(3, 0, 3, 3);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    // The 52 on the left matches the 12 on the right plus the 40 of the close button, which keeps
    // the title close to the middle of the panel.
    headerRow->setContentsMargins(52, 0, 12, 0);
    auto* title = new QLabel(QStringLiteral("Add Comments"), header);
    title->setObjectName(QStringLiteral("qaCommentTitle"));
    title->setFont(Utils::pixelFont(22, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("qaCommentClose"));
    m_close->setFixedSize(40, 40);
    m_close->setIconSize(QSize(30, 30));
    m_close->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/cancel.svg"), QSize(30, 30), Qt::white)));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                          "QToolButton:focus { background: rgba(255, 255, 255, 60);"
                                          " border-radius: 20px; }"));
    headerRow->addWidget(title, 1);
    headerRow->addWidget(m_close);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("qaCommentBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(20, 16, 20, 16);
    content->setSpacing(12);
    m_field = new QPlainTextEdit(body);
    m_field->setObjectName(QStringLiteral("qaCommentField"));
    m_field->setPlaceholderText(QStringLiteral("Enter comment"));
    m_field->setFont(Utils::pixelFont(16));
    m_field->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the button instead of typing a tab character into the comment.
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: none; background: white; }"
                       "QScrollBar:vertical { width: 8px; background: %1; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; }")
            .arg(Theme::lightBlue.name(), Theme::borderBlue.name()));
    // Filled before textChanged is connected further down, so putting in the start text does not
    // run edited().
    m_field->setPlainText(comment);
    content->addWidget(m_field, 1);

    m_submit = new QPushButton(m_start.isEmpty() ? QStringLiteral("Add") : QStringLiteral("Update"), body);
    m_submit->setObjectName(QStringLiteral("qaCommentSubmit"));
    m_submit->setFixedSize(120, 40);
    m_submit->setFont(Utils::pixelFont(16, QFont::DemiBold));
    m_submit->setFocusPolicy(Qt::StrongFocus);
    m_submit->setAutoDefault(true); // Enter on the focused button presses it
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                           " border-radius: 8px; }")
                                .arg(Theme::brandBlue.name()));
    m_glow = new QGraphicsDropShadowEffect(m_submit);
    m_glow->setColor(QColor(0x8F, 0xBC, 0xE1, 204));
    m_glow->setBlurRadius(14);
    m_glow->setOffset(0, 0);
    m_glow->setEnabled(false);
    m_submit->setGraphicsEffect(m_glow);
    content->addWidget(m_submit, 0, Qt::AlignHCenter);
    outer->addWidget(body, 1);

    // From the field, Tab goes to Add/Update and then to the close button, whatever the order in
    // which the widgets were created.
    setTabOrder(m_field, m_submit);
    setTabOrder(m_submit, m_close);

    connect(m_field, &QPlainTextEdit::textChanged, this, &QACommentPopup::edited);
    connect(m_submit, &QPushButton::clicked, this, &QACommentPopup::submit);
    connect(m_close, &QToolButton::clicked, this, &QACommentPopup::discard);
    // Presses on the body's empty area reach eventFilter(), which puts the focus back into the
    // field.
    body->installEventFilter(this);
    // Scans are ignored while the popup is up, however it closes.
    connect(this, &QDialog::finished, this, [] { Utils::setPopupOpen(false); });
    // Needed once by hand, because the start text went in before edited() was connected; it
    // settles whether the button is visible at first.
    refreshButton();
}

QACommentPopup::~QACommentPopup()
{
    // Deleting the focused field moves the focus before QObject drops the connection.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void QACommentPopup::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    Utils::setPopupOpen(true);
    // The focused Add/Update button glows, so the glow follows Tab.
    connect(
        qApp, &QApplication::focusChanged, this,
        [this](QWidget*, QWidget* now) { m_glow->setEnabled(now == m_submit); }, Qt::UniqueConnection);
    m_field->setFocus(Qt::OtherFocusReason);
    // A comment that is already there is continued at its end, not typed in front of.
    m_field->moveCursor(QTextCursor::End);
}

void QACommentPopup::edited()
{
    // setPlainText() below emits textChanged again and comes back in here; the flag stops that
    // inner call, so the text is corrected once per edit.
    if (m_updating)
        return;
    const QString typed = m_field->toPlainText();
    const QString kept = qaview::editedComment(typed);
    m_updating = true;
    // Written back only when the rule changed something, because setPlainText() also clears the
    // field's undo history.
    if (kept != typed)
        m_field->setPlainText(kept);
    // Every change leaves the cursor at the end of the text.
    m_field->moveCursor(QTextCursor::End);
    m_updating = false;
    refreshButton();
}

void QACommentPopup::refreshButton()
{
    const QString text = m_field->toPlainText();
    // The label depends on the start comment alone, so it does not switch between Add and Update
    // while the user types; only the visibility follows the current text.
    m_submit->setText(qaview::commentButtonLabel(m_start));
    m_submit->setVisible(qaview::commentButtonShown(m_start, text));
}

void QACommentPopup::submit()
{
    // Text and callback are taken into locals before the route closes, so the call at the end
    // needs no member of a popup that may be on its way out. Closing first also means the callback
    // runs with the popup already dismissed. An empty callback is allowed and skipped.
    const QString text = m_field->toPlainText().trimmed();
    auto onSubmit = m_onSubmit;
    closeRoute(QDialog::Accepted);
    if (onSubmit)
        onSubmit(text);
}

void QACommentPopup::discard()
{
    // Compared before closing, while the field still holds what was typed; text equal to the start
    // comment closes without a message.
    if (m_field->toPlainText() != m_start)
        Utils::showSnackBar(qaview::kChangesDiscarded);
    closeRoute(QDialog::Rejected);
}

// Esc, whatever has the focus inside the popup.
void QACommentPopup::dismissRequested()
{
    discard();
}

void QACommentPopup::mousePressEvent(QMouseEvent* event)
{
    // A tap anywhere but the field gives the focus back to it.
    m_field->setFocus(Qt::MouseFocusReason);
    OverlayDialog::mousePressEvent(event);
}

bool QACommentPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_field->setFocus(Qt::MouseFocusReason);
    // The press is only observed here; the base class decides whether it goes on to the widget.
    return OverlayDialog::eventFilter(watched, event);
}

#include "moc_QACommentPopup.cpp"
