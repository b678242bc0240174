/*
 * Builds a counter card from a frame, a plus tile, a title button and a count, and hands the parts
 * back as plain pointers while Qt's parent chain owns the widgets. The count gets its own label
 * when a name for one is given and is otherwise written into the title button's text. For that
 * second case make stores the bare title as a property, from which setCount composes the text.
 */
#include "view/widgets/CaseCountCard.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace CaseCountCard {

namespace {

const char* const kTitleProperty = "countCardTitle";

QString titleStyle()
{
    return QStringLiteral("font-size: %1px; font-weight: 600; color: black;").arg(kTitlePx);
}

} // namespace

// Starts from the stored title each time, so counts replace each other: "Case Tags (0)" becomes
// "Case Tags (3)", not "Case Tags (0) (3)".
void Parts::setCount(const QString& text) const
{
    const QString bracketed = QLatin1Char('(') + text + QLatin1Char(')');
    if (count)
        count->setText(bracketed);
    else
        title->setText(title->property(kTitleProperty).toString() + QLatin1Char(' ') + bracketed);
}

QPixmap addPicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/common/add.svg"), QSize(24, 24), QColor(Qt::white));
}

Parts make(const Names& names, const QString& title, QWidget* parent)
{
    Parts parts;
    parts.card = new QFrame(parent);
    parts.card->setObjectName(names.card);
    parts.card->setAttribute(Qt::WA_StyledBackground, true);
    parts.card->setFixedHeight(kHeight);
    // The selector carries the card's name because QLabel is itself a QFrame: a bare QFrame rule
    // would match the count label too.
    parts.card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 6px; }")
            .arg(names.card, ThemeColor::dividerGrey));
    auto* row = new QHBoxLayout(parts.card);
    row->setContentsMargins(4, 4, 10, 4);
    row->setSpacing(8);

    parts.add = new QPushButton(parts.card);
    parts.add->setObjectName(names.add);
    parts.add->setFocusPolicy(Qt::NoFocus);
    parts.add->setCursor(Qt::PointingHandCursor);
    parts.add->setFixedSize(kTile, kTile);
    parts.add->setIcon(QIcon(addPicture()));
    parts.add->setIconSize(QSize(24, 24));
    parts.add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; padding: 0; }")
            .arg(Theme::brandBlue.name()));
    row->addWidget(parts.add);

    parts.title = new QPushButton(title, parts.card);
    parts.title->setObjectName(names.title);
    parts.title->setProperty(kTitleProperty, title);
    parts.title->setFlat(true);
    parts.title->setFocusPolicy(Qt::NoFocus);
    parts.title->setCursor(Qt::PointingHandCursor);
    parts.title->setStyleSheet(
        QStringLiteral(
            "QPushButton { border: none; background: transparent; padding: 0; text-align: left; %1 }")
            .arg(titleStyle()));
    // A separate count sits a blank's width after the title, as the count on the title does.
    auto* text = new QHBoxLayout;
    text->setSpacing(4);
    text->addWidget(parts.title);
    if (!names.count.isEmpty()) {
        parts.count = new QLabel(parts.card);
        parts.count->setObjectName(names.count);
        parts.count->setStyleSheet(
            QStringLiteral("QLabel { border: none; background: transparent; %1 }").arg(titleStyle()));
        text->addWidget(parts.count);
    }
    row->addLayout(text);
    // Has to follow the creation of the label, since setCount chooses between label and title by
    // whether count is set.
    parts.setCount(QStringLiteral("0"));
    return parts;
}

} // namespace CaseCountCard
