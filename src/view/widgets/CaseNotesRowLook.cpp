/*
 * Lays out the row of cards and scan field under a case header and paints the field's changing
 * look. setUpField does the sizing once and places the suffix button, after which the paint
 * overloads switch frame colour and icon. The look painted last is remembered in a property on the
 * field itself, so the functions hold no state.
 */
#include "view/widgets/CaseNotesRowLook.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/widgets/CaseCountCard.h"

#include <QBoxLayout>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

namespace CaseNotesRowLook {

namespace {

const char* const kPaintedProperty = "notesRowPaint";

} // namespace

void applyRow(QBoxLayout* row)
{
    row->setContentsMargins(kMargins);
    row->setSpacing(CaseCountCard::kGap);
}

// The fraction is cut off: a 1280 px window gives 204, while 900 px gives 144 and is raised to
// 160. With a null widget 1280 is assumed; a widget without a parent is its own window, so its own
// width is measured.
int fieldWidth(const QWidget* inWindow)
{
    const QWidget* window = inWindow ? inWindow->window() : nullptr;
    return std::max(kFieldMinWidth, int((window ? window->width() : 1280) * 0.16));
}

void setUpField(QLineEdit* field, QToolButton* suffix)
{
    field->setFixedHeight(kFieldHeight);
    field->setFixedWidth(fieldWidth(field));
    field->setFont(Utils::pixelFont(kFieldTextPx));
    if (suffix) {
        // Inside the field, as its suffix: the text stops short of it.
        suffix->setParent(field);
        suffix->setFocusPolicy(Qt::NoFocus);
        suffix->setCursor(Qt::PointingHandCursor);
        suffix->setFixedSize(kSuffixPx + 8, kSuffixPx + 8);
        suffix->setIconSize(QSize(kSuffixPx, kSuffixPx));
        suffix->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
        // The stretch pushes the suffix to the right end. The text margin below equals the
        // button's width, 24 + 8 = 32.
        auto* end = new QHBoxLayout(field);
        end->setContentsMargins(0, 0, 6, 0);
        end->addStretch(1);
        end->addWidget(suffix);
        field->setTextMargins(0, 0, kSuffixPx + 8, 0);
    }
    paint(field, suffix, false);
}

QColor frameColour(bool typed)
{
    return typed ? Theme::brandBlue : Theme::borderBlue;
}

QIcon suffixIcon(bool typed)
{
    // The scanner symbol in the theme's grey: visible on white, and quieter than the arrow.
    return QIcon(Utils::svgPixmap(typed ? QStringLiteral("assets/common/arrow_forward.svg")
                                        : QStringLiteral("assets/common/scanner.svg"),
                                  QSize(kSuffixPx, kSuffixPx), typed ? Theme::brandBlue : Theme::grey));
}

// A field not painted yet has no key, so its first call goes through. The key is stored last
// because the other overload clears it.
void paint(QLineEdit* field, QToolButton* suffix, bool typed)
{
    // A new style sheet re-polishes the field: only when its look turns.
    const QString key = typed ? QStringLiteral("typed") : QStringLiteral("empty");
    if (field->property(kPaintedProperty).toString() == key)
        return;
    paint(field, suffix, frameColour(typed), suffixIcon(typed));
    field->setProperty(kPaintedProperty, key);
}

// Clears the key so that the next typed or empty paint takes effect even if that state was also
// the one before this look.
void paint(QLineEdit* field, QToolButton* suffix, const QColor& frame, const QIcon& icon)
{
    field->setProperty(kPaintedProperty, QVariant());
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 2px solid %1; border-radius: "
                                        "4px; padding: 0 8px; font-size: %2px; }")
                             .arg(frame.name())
                             .arg(kFieldTextPx));
    if (suffix)
        suffix->setIcon(icon);
}

QFrame* rule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("caseNotesRowRule"));
    line->setFixedHeight(kRuleHeight);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Theme::lightGreyBorder.name()));
    return line;
}

} // namespace CaseNotesRowLook
