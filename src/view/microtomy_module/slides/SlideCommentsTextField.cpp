/*
 * Frames a comments editor supplied by the caller with a header whose button opens the template
 * dialog. The dialog starts from the editor's text and the ids in m_ids; its result is written
 * back to the editor first, and the ids then go to the caller through m_onIds. One dialog at a
 * time is allowed, guarded by m_opening.
 */
#include "view/microtomy_module/slides/SlideCommentsTextField.h"

#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/bloc/SlideCommentsRules.h"
#include "view/microtomy_module/slides/SlideCommentDialogue.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

// The editor must not be null, and it is moved into this widget below. The caller may keep its
// pointer, but the editor now lives only as long as this field.
SlideCommentsTextField::SlideCommentsTextField(QPlainTextEdit* comments, IdsCallback onIds,
                                               QString templateIds, QWidget* parent)
    : QWidget(parent), m_comments(comments), m_onIds(std::move(onIds)), m_ids(std::move(templateIds))
{
    setObjectName(QStringLiteral("slideCommentsField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("slideCommentsHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(40);
    header->setStyleSheet(
        QStringLiteral("#slideCommentsHeader { background: %1; border-top-left-radius: 10px;"
                       " border-top-right-radius: 10px; }")
            .arg(Theme::brandBlue.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Comments"), header);
    title->setFont(Theme::font(16, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(title, 1);
    m_button = new QToolButton(header);
    m_button->setObjectName(QStringLiteral("slideCommentsTemplates"));
    m_button->setToolTip(QStringLiteral("Comment templates"));
    m_button->setFixedSize(64, 40);
    m_button->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/grossing/grossDescription.svg"), QSize(24, 24))));
    m_button->setIconSize(QSize(24, 24));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; }").arg(Theme::brandBlue.name()));
    connect(m_button, &QToolButton::clicked, this, &SlideCommentsTextField::openTemplates);
    row->addWidget(m_button);
    column->addWidget(header);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("slideCommentsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#slideCommentsCard { background: white; border: 1px solid %1;"
                       " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }")
            .arg(Theme::grey.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(8, 6, 4, 6);
    // The card becomes the editor's parent and therefore its owner, whatever parent it was created
    // with.
    m_comments->setParent(card);
    m_comments->setObjectName(QStringLiteral("slideCommentsText"));
    m_comments->setFixedHeight(250);
    m_comments->setFont(Theme::font(14));
    m_comments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both styles go into one string, because a second setStyleSheet call would replace the first.
    m_comments->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: none; background: white; color: black; }") +
        Theme::scrollBarStyle(6, Theme::lightBlue.name()));
    cardColumn->addWidget(m_comments);
    column->addWidget(card);
}

// The guard is set before the coroutine starts, so a double tap opens a single dialog.
void SlideCommentsTextField::openTemplates()
{
    if (m_opening)
        return;
    m_opening = true;
    const QPointer<SlideCommentsTextField> self(this);
    // Text and ids are passed as parameters and so live in the coroutine while the dialog is open;
    // the lambda itself is gone by then and must capture nothing.
    detach(
        [](QPointer<SlideCommentsTextField> self, QString text, QString ids) -> QCoro::Task<> {
            const slidecomments::Result result = co_await SlideCommentDialogue::open(self, text, ids);
            // The page may have been closed during the wait, and the editor would be gone along
            // with this field.
            if (!self)
                co_return;
            self->m_opening = false;
            // Limited to the same length as in the rules for slide comments. setPlainText replaces
            // the whole text and emits textChanged, so a listening page reacts before the next
            // lines run.
            self->m_comments->setPlainText(Utils::leftWhole(result.text, slidecomments::kMaxLength));
            self->m_comments->moveCursor(QTextCursor::End);
            // Assigned after the text, because a page listening to textChanged may call
            // setTemplateIds with its older ids. In this order the ids from the dialog win.
            self->m_ids = slidecomments::joinIds(result.ids);
            // Called last, since the receiver reads the new text from the editor.
            if (self->m_onIds)
                self->m_onIds(self->m_ids);
        }(self, m_comments->toPlainText(), m_ids),
        QStringLiteral("Error in the slide comments dialog: "));
}

#include "moc_SlideCommentsTextField.cpp"
