/*
 * Shared building parts for the microtomy pages: a guarded way to leave a page, a title bar, a
 * label that shortens its text to fit, and a field style. The bar only creates widgets and hands
 * back pointers to them; connecting Back and Save, and showing Save, is up to the caller. A page's
 * Back can be routed through leaveAsking, which holds the page's own leave step until the user
 * agrees to discard unsaved work.
 */
#include "view/microtomy_module/MicrotomyPageParts.h"

#include "utils/ScreenInterface.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace microtomyparts {

// With nothing unsaved, leave runs straight away without suspending. Otherwise the arguments,
// taken by value, survive the wait in the coroutine, and the page is a QPointer because it can be
// destroyed meanwhile. The leave function must not be empty, since calling an empty std::function
// throws.
QCoro::Task<> leaveAsking(QPointer<QWidget> page, QString route, bool unsaved, std::function<void()> leave)
{
    if (unsaved) {
        // A repeated gesture while the question is up asks nothing more.
        if (!page || OverlayDialog::topRoute(page))
            co_return;
        PopupRequest question;
        question.message = MicrotomyViewService::kDiscardQuestion;
        question.popupType = CommonPopupType::confirm;
        question.actions = {
            PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
            PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
        const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question);
        // Any answer but "yes" stays on the page. The page and route are checked again after the
        // wait, because a navigation in the meantime would make leave act on a different screen.
        if (!page || !answer.is(QStringLiteral("yes")) || Utils::navigatorKey().currentRoute() != route)
            co_return;
    }
    leave();
}

// The prefix names every part: "notes" gives notesBar, notesBack, notesTitle and notesSave. It
// also goes into the style sheet's id selector, so it must be valid there.
PageBar pageBar(const QString& title, const QString& prefix, QWidget* parent)
{
    PageBar parts;
    parts.bar = new QWidget(parent);
    parts.bar->setObjectName(prefix + QStringLiteral("Bar"));
    parts.bar->setAttribute(Qt::WA_StyledBackground);
    parts.bar->setFixedHeight(74);
    parts.bar->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                                 .arg(prefix + QStringLiteral("Bar"), Theme::brandBlue.name()));
    auto* row = new QHBoxLayout(parts.bar);
    row->setContentsMargins(12, 0, 16, 0);

    parts.back = new QToolButton(parts.bar);
    parts.back->setObjectName(prefix + QStringLiteral("Back"));
    parts.back->setToolTip(QStringLiteral("Back"));
    parts.back->setCursor(Qt::PointingHandCursor);
    parts.back->setIcon(QIcon(
        Utils::svgPixmap(QStringLiteral("assets/common/arrow_back.svg"), QSize(32, 32), QColor(Qt::white))));
    parts.back->setIconSize(QSize(32, 32));
    parts.back->setFixedSize(44, 44);
    parts.back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));

    parts.title = new QLabel(title, parts.bar);
    parts.title->setObjectName(prefix + QStringLiteral("Title"));
    parts.title->setFont(Theme::font(24, QFont::DemiBold));
    parts.title->setStyleSheet(QStringLiteral("color: white;"));
    parts.title->setAlignment(Qt::AlignCenter);

    parts.save = new QPushButton(QStringLiteral("Save"), parts.bar);
    parts.save->setObjectName(prefix + QStringLiteral("Save"));
    parts.save->setFixedSize(61, 37);
    parts.save->setFont(Utils::pixelFont(18, QFont::Bold));
    parts.save->setCursor(Qt::PointingHandCursor);
    parts.save->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; }")
            .arg(Theme::brandBlue.name(), Theme::saveChip.name()));
    // Starts hidden; the caller shows it when there is something to save.
    parts.save->hide();

    // The title stays centred whether Save shows or not.
    auto* right = new QWidget(parts.bar);
    // A hidden widget takes no room in a layout, so Save sits in a holder of fixed width, matched
    // by an equal one around Back. Save is 61 wide and Back 44, so both fit into 70.
    right->setFixedWidth(70);
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addWidget(parts.save, 0, Qt::AlignRight);
    auto* left = new QWidget(parts.bar);
    left->setFixedWidth(70);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->addWidget(parts.back, 0, Qt::AlignLeft);
    row->addWidget(left);
    row->addWidget(parts.title, 1);
    row->addWidget(right);
    return parts;
}

// Keeps the whole text in m_full, so a label that grows can show more again. Text set with plain
// setText would be replaced at the next resize.
void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(Utils::plainToolTip(text));
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Cuts at the right with an ellipsis. The floor of 10 gives a usable width while the label has
    // not been laid out.
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(10, width())));
}

// The selector is used twice, the second time with :focus appended, so it must be a single one:
// "A, B" would tie the focus rule to B alone and apply its border to A at all times. Both borders
// are 1px wide, so gaining focus changes the colour without shifting the text.
QString editableFieldStyle(const QString& selector)
{
    return QStringLiteral("%1 { background: white; color: black; border: 1px solid black; border-radius: 4px;"
                          " padding: 6px; } %1:focus { border: 1px solid %2; }")
        .arg(selector, Theme::brandBlue.name());
}

} // namespace microtomyparts
