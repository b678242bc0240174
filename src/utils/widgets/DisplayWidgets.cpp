/*
 * Builds the small pictures, texts and widgets that screens share: icons, app bars, buttons,
 * badges, chips and the views of a searchable picker. Icon pictures come from svgPixmap, which
 * draws an SVG once and then serves it from QPixmapCache, the one state the functions here share.
 * Widgets are handed to the given parent, which deletes them; without a parent they belong to the
 * caller. Two pairs have an order: addPowerEnd extends a bar that already has its height and row
 * layout, and setBadgeText fills a badge made by countBadge.
 */
#include "utils/widgets/DisplayWidgets.h"

#include "data/models/UserModel.h"
#include "utils/widgets/ThemeValues.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The alpha sits in the top byte, so this must be read with QColor::fromRgba; the plain
// QColor(QRgb) constructor would drop it and give solid black.
constexpr QRgb kDefaultIconColor = 0xDD000000; // black at 87 %

// A filled circle in one colour.
class CircleMarker : public QWidget {
public:
    CircleMarker(const QColor& color, int diameter, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("priorityMarker"));
        // The colour lives in a dynamic property, which paintEvent reads back. Changing it does
        // not repaint the widget by itself; a caller that does so must also call update().
        setProperty("color", color);
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(property("color").value<QColor>());
        painter.drawEllipse(rect());
    }
};

// A count on a red circle, the circle as wide as its text needs.
class CountBadge : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting entirely, so a style sheet background or the label's
    // alignment has no effect here. The ellipse is a circle because setBadgeText keeps the widget
    // square.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.drawEllipse(rect());
        // The circle was filled without a pen; text is drawn with the pen, so without this line no
        // figures would appear.
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Turns an asset path such as "assets/common/power.svg" into ":/assets/common/power.svg"; a path
// that already starts with a colon is taken as it is.
QString resourcePath(const QString& asset)
{
    return asset.startsWith(u':') ? asset : QStringLiteral(":/") + asset;
}

} // namespace

namespace Utils {

// The key holds all that changes the picture: asset, size and tint. "No tint" leaves the last part
// empty, so a plain icon and a tinted one never share an entry.
QPixmap svgPixmap(const QString& asset, const QSize& size, const std::optional<QColor>& tint)
{
    // Screens ask for the same few icons on every build and render: each is drawn once.
    const QString key = QStringLiteral("svgPixmap|") + asset + QLatin1Char('|') +
                        QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
                        QLatin1Char('|') + (tint ? QString::number(quint64(tint->rgba64()), 16) : QString());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap pixmap(size);
    // A new pixmap's content is undefined. It must start fully transparent, because the tint below
    // goes by the alpha that the drawing leaves.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(asset));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    if (tint) {
        // SourceIn keeps the alpha already drawn and replaces the colour: a half-transparent edge
        // stays half transparent in the tint, and empty areas stay empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), *tint);
    }
    // Copying a pixmap while a painter is active on it makes a deep copy; with the painter ended,
    // the cache and the caller share one picture.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap standardPixmap(const QWidget* widget, QStyle::StandardPixmap which, int side)
{
    // The style decodes every size of a standard icon from its files each time it is asked; a
    // search field or a clear button on every screen build asked again.
    const qreal ratio = widget->devicePixelRatioF();
    // The screen's pixel ratio is part of the key, so a widget on a screen with another scaling
    // gets a picture of its own instead of a blurred one.
    const QString key = QStringLiteral("standardPixmap|%1|%2|%3").arg(int(which)).arg(side).arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap pixmap =
        widget->style()->standardIcon(which, nullptr, widget).pixmap(QSize(side, side), ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QString userDisplayName(const UserModel& user)
{
    if (!user.formattedDisplayName.isEmpty())
        return user.formattedDisplayName;
    return QStringList{user.title, user.firstName, user.lastName}.join(QLatin1Char(' '));
}

// "Pick & Pack" becomes "Pick && Pack", which a button shows as "Pick & Pack". The work is done on
// a copy because replace() changes the string in place.
QString buttonText(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainToolTip(const QString& text)
{
    // The conversion escapes the markup characters and yields rich text that can still wrap. Text
    // that does not look like markup is left alone, since escaped entities would then be shown
    // literally.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// Finds the longest prefix that fits, moves the break back to a blank if there is one, and elides
// what is left. With room for "Finish o" of "Finish order", fits is 8, the last blank is at 6, and
// the lines are "Finish" and "order". A single word is cut where the width ends.
QString twoLines(const QFontMetrics& metrics, const QString& label, int width)
{
    if (metrics.horizontalAdvance(label) <= width)
        return label;
    qsizetype fits = 0;
    while (fits < label.size() && metrics.horizontalAdvance(label.left(fits + 1)) <= width)
        ++fits;
    // Looks one character past the prefix that fits, so a word that exactly fills the line is kept
    // whole when a blank follows it.
    const qsizetype blank = label.left(fits + 1).lastIndexOf(QLatin1Char(' '));
    // A blank at position 0 would leave the first line empty, so it does not count. At least one
    // character is taken even when the width holds none.
    const qsizetype breakAt = blank > 0 ? blank : std::max<qsizetype>(fits, 1);
    const QString first = label.left(breakAt).trimmed();
    const QString rest = label.mid(breakAt).trimmed();
    return rest.isEmpty() ? first
                          : first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

// setPlainText moves the cursor to the start, so the position is restored after it. textCursor()
// returns a copy, which takes effect only through setTextCursor. kept.cursor has to lie within
// kept.text.
void showEditedText(QPlainTextEdit* edit, const EditedText& kept)
{
    edit->setPlainText(kept.text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(int(kept.cursor));
    edit->setTextCursor(cursor);
}

// The height limit is read from the parent when the icon is built, so the parent's maximum height
// must be set first. In a bar fixed at 74 the picture is 74 x 74; a parent without a limit gives
// 100 x 100.
QWidget* appIcon(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("appIcon"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 0, 0);
    auto* icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("appIconPicture"));
    // 100 x 100, but never taller than the bar that holds it: it is drawn to fit.
    const int side = std::min(100, parent && parent->maximumHeight() < 100 ? parent->maximumHeight() : 100);
    icon->setPixmap(svgPixmap(QStringLiteral("assets/common/Quorvex+_Favicon.svg"), QSize(side, side)));
    // The width stays 100 even when the picture is smaller, so the product name starts at the same
    // place in every bar.
    icon->setFixedSize(100, side);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(icon);
    return box;
}

QWidget* blueAppBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(objectName);
    // Must come before appIcon(bar), which sizes its picture by this limit.
    bar->setFixedHeight(74);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The name selector keeps the background to the bar; a rule without a selector would reach its
    // children too. objectName therefore has to be a valid style sheet identifier.
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(objectName, ThemeColor::brandBlue));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    auto* icon = appIcon(bar);
    row->addWidget(icon);
    row->addWidget(appName(bar));
    return bar;
}

// Appends to the bar's row, so the bar must already have a QHBoxLayout, as blueAppBar gives it.
// What should stand left of the divider, such as a stretch, has to be added before this call.
void addPowerEnd(QWidget* bar, const QString& buttonName, std::function<void()> onPress)
{
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    row->addSpacing(10);
    auto* divider = new QFrame(bar);
    // Reads the height at once, before any layout has run, so it needs a bar whose height is
    // already fixed: 74 gives a line of 34.
    divider->setFixedSize(1, bar->height() - 40);
    divider->setStyleSheet(QStringLiteral("background: white;"));
    row->addWidget(divider);
    row->addSpacing(10);

    auto* power = new QPushButton(bar);
    power->setObjectName(buttonName);
    power->setFocusPolicy(Qt::NoFocus);
    power->setFixedSize(60, 60);
    power->setIcon(QIcon(svgPixmap(QStringLiteral("assets/common/power.svg"), QSize(40, 40))));
    power->setIconSize(QSize(40, 40));
    power->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 30px; border: none; }"
                                        "QPushButton:pressed { background: %2; }")
                             .arg(ThemeColor::brandBlue, ThemeColor::brandBluePressed));
    // With the bar as context, the connection ends when the bar is destroyed. onPress is called as
    // it is and must hold a function.
    QObject::connect(power, &QPushButton::clicked, bar, std::move(onPress));
    row->addWidget(power);
}

QLabel* appName(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("appName"));
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<span style=\"font-weight:700; color:white;\">"
                       "<span style=\"font-size:22px;\">Q</span><span style=\"font-size:24px;\">uorvex</span>"
                       "<span style=\"font-size:24px; color:%1;\">+</span></span>")
            .arg(Theme::brandOrange.name()));
    return label;
}

// Returns the box that carries the left margin, not the button; the button itself is its child
// "finishButton". An empty action is allowed and makes a click do nothing.
QWidget* buildFinishButton(const QString& label, std::function<void()> action, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(28, 0, 0, 0);
    auto* button = new QPushButton(label, box);
    button->setObjectName(QStringLiteral("finishButton"));
    button->setFixedSize(80, 35);
    button->setCursor(Qt::PointingHandCursor);
    // The scan field keeps the keyboard: a pressed Finish must not take the next scan.
    button->setFocusPolicy(Qt::NoFocus);
    // White: on a blue header a light-blue button reads as one of the application's disabled
    // buttons.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 5px;"
                       " font-weight: bold; font-size: 16px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(Theme::brandBlue.name(), Theme::lightBlue.name()));
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(button);
    return box;
}

// The badge is a child of the icon and in no layout; setBadgeText sizes and places it. The font is
// set here because that sizing measures with it.
QLabel* countBadge(const QString& objectName, QWidget* icon)
{
    auto* badge = new CountBadge(icon);
    badge->setObjectName(objectName);
    QFont font = badge->font();
    font.setPixelSize(12);
    font.setBold(true);
    badge->setFont(font);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents); // a press goes to the icon
    badge->hide();
    return badge;
}

void setBadgeText(QLabel* badge, const QString& text)
{
    // Measuring and moving happen only when the text changes, so the icon should have its final
    // width before the first text is set.
    if (badge->text() != text) {
        badge->setText(text);
        // The text gets 3 pixels on each side: a text 7 wide would need 13 and gets the minimum of
        // 18, one 22 wide gives a circle of 28.
        const int diameter = std::max(18, badge->fontMetrics().horizontalAdvance(text) + 6);
        badge->setFixedSize(diameter, diameter);
        if (QWidget* icon = badge->parentWidget())
            badge->move(icon->width() - diameter, 0);
    }
    // Runs for an unchanged text as well, so visibility follows the text even if the badge was
    // shown or hidden elsewhere.
    badge->setVisible(!text.isEmpty());
}

// The column is returned even without a marker, so its padding still counts in the header's
// layout.
QWidget* priorityColor(const QString& priority, const QMargins& padding, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("priorityColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    const qsizetype bar = priority.indexOf(u'|');
    if (priority.isEmpty() || bar < 0)
        return column;
    // "High|Red" has its bar at 4, which gives "red". Case and blanks around the name do not
    // matter.
    const QString colourName = priority.mid(bar + 1).trimmed().toLower();
    if (colourName == u"white")
        return column;
    const auto& table = namedColors();
    const auto it = table.constFind(colourName);
    // A name missing from the table still gets a marker, in the default dark colour, so the
    // priority does not vanish.
    const QColor colour = it != table.constEnd() ? toColor(*it) : QColor::fromRgba(kDefaultIconColor);
    layout->addWidget(new CircleMarker(colour, 18, column));
    layout->addSpacing(4);
    return column;
}

// A button with its own row layout inside. The corner radii are half the heights, 24 of 48 for the
// pill and 18 of 36 for the count, which makes the ends round.
QPushButton* customChip(std::function<void()> action, const QString& label, const QString& count,
                        QWidget* parent)
{
    auto* chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("customChip"));
    chip->setFixedHeight(48);
    chip->setCursor(Qt::PointingHandCursor);
    // By property, not by name: screens rename their chips for their tests.
    chip->setProperty("customChip", true);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton[customChip=\"true\"] { background: %1; border: none; border-radius: 24px; }")
            .arg(Theme::chipBlue.name()));
    auto* shadow = new QGraphicsDropShadowEffect(chip);
    shadow->setColor(Theme::grey);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    chip->setGraphicsEffect(shadow);

    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(4);
    auto* name = new QLabel(label, chip);
    name->setObjectName(QStringLiteral("customChipLabel"));
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(Theme::brandBlue.name()));
    auto* number = new QLabel(count, chip);
    number->setObjectName(QStringLiteral("customChipCount"));
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(36, 36);
    number->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; font-size: 18px;"
                                         " border-radius: 18px;")
                              .arg(Theme::brandBlue.name()));
    // A press on either label has to reach the chip beneath, or only the gaps around them would be
    // clickable.
    for (QLabel* l : {name, number})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name);
    row->addWidget(number);
    // A button's size hint covers its own text and icon, not a layout inside it. The width is
    // taken from the row: a label 60 wide gives 12 + 60 + 4 + 36 + 4 = 116. It is computed once,
    // so a longer text set later does not widen the chip.
    chip->setMinimumWidth(row->sizeHint().width());
    QObject::connect(chip, &QPushButton::clicked, chip, [action = std::move(action)] {
        if (action)
            action();
    });
    return chip;
}

// The picture is tinted white, so it needs a dark background. As with the other buttons, an empty
// action makes a click do nothing.
QToolButton* svgIconButton(std::function<void()> action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("validationErrorsButton"));
    button->setToolTip(QStringLiteral("validation errors"));
    button->setFixedSize(48, 48);
    button->setIconSize(QSize(48, 48));
    button->setAutoRaise(true);
    button->setIcon(
        svgPixmap(QStringLiteral("assets/case_assembly/validation_error.svg"), QSize(48, 48), Qt::white));
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

QWidget* svgWithText(const QString& asset, const QString& text, int rightMargin, const SvgTextStyle& style,
                     QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("svgWithText"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, rightMargin, 0);
    row->setSpacing(0);
    auto* icon = new QLabel(box);
    // An svgColor recolours the whole icon; the asset's own colours do not show.
    icon->setPixmap(svgPixmap(asset, QSize(25, 25), style.svgColor));
    icon->setFixedSize(25, 25);
    row->addWidget(icon);
    row->addSpacing(style.svgPadding);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("svgWithTextLabel"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(style.textColor.name()));
    row->addWidget(label);
    return box;
}

QWidget* noRecordsFoundWidget(const QString& text, int fontSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("noRecordsFound"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Two chained arg() calls, because the form that takes several values at once accepts strings
    // only, and fontSize is a number.
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: %2px;")
                             .arg(Theme::borderBlue.name())
                             .arg(fontSize));
    return label;
}

// Has the same fixed height of 100 as suggestionsLoadingWidget, so a picker can swap one for the
// other without changing its height.
QWidget* noItemsFoundBuilderWidget(bool isDeviceSettingsPage, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("noItemsFound"));
    box->setFixedHeight(100);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(0);
    auto* icon = new QLabel(box);
    icon->setPixmap(svgPixmap(isDeviceSettingsPage ? QStringLiteral("assets/common/print_disabled.svg")
                                                   : QStringLiteral("assets/common/person_off.svg"),
                              QSize(24, 24)));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* text = new QLabel(isDeviceSettingsPage ? QStringLiteral("No URL Configured.")
                                                 : QStringLiteral("No Suggestions Found."),
                            box);
    text->setObjectName(QStringLiteral("noItemsFoundText"));
    text->setStyleSheet(QStringLiteral("font-size: 16px;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

QWidget* suggestionsLoadingWidget(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("suggestionsLoading"));
    box->setFixedHeight(100);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(box);
    auto* busy = new QProgressBar(box);
    // An empty range puts the bar into its busy state, which shows activity without a known end.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(20, 20);
    layout->addWidget(busy, 0, Qt::AlignCenter);
    return box;
}

// Sets only what differs between pickers; the other fields keep the defaults of the struct.
// boxMaxHeight stays unset except for templates, where it is 240.
CommonDropDownSettings commonCustomDropDownSettings(bool showArrow, bool hideKeyboard,
                                                    bool isAddOrEditTemplate, bool isDeviceSettingsPage,
                                                    int minimumCharacters)
{
    CommonDropDownSettings s;
    s.showArrow = showArrow;
    s.hideKeyboard = hideKeyboard;
    s.minimumCharacters = minimumCharacters;
    if (isAddOrEditTemplate)
        s.boxMaxHeight = 240;
    s.keepPreviousResultsWhileLoading = !isDeviceSettingsPage;
    s.loadingBuilder = [](QWidget* parent) { return suggestionsLoadingWidget(parent); };
    // The flag is captured by value, so the settings may outlive this call. Each call of the
    // builder makes a new widget under the parent it is given.
    s.noItemsFoundBuilder = [isDeviceSettingsPage](QWidget* parent) {
        return noItemsFoundBuilderWidget(isDeviceSettingsPage, parent);
    };
    return s;
}

} // namespace Utils
