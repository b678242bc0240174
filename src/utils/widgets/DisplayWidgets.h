#pragma once

#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"
#include "utils/widgets/ThemeValues.h"

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyle>
#include <functional>
#include <optional>

class QFontMetrics;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
struct UserModel;

// The small building blocks that make the stations look alike.
namespace Utils {

inline QColor toColor(Argb argb)
{
    return QColor::fromRgba(argb);
}

// An SVG asset ("assets/…") drawn at the given size, every painted pixel in `tint` when given.
QPixmap svgPixmap(const QString& asset, const QSize& size, const std::optional<QColor>& tint = std::nullopt);
// One of the style's standard icons, `side` pixels square, as `widget` draws it.
QPixmap standardPixmap(const QWidget* widget, QStyle::StandardPixmap which, int side);

// The signed-in user's name in an app bar: the formatted display name, else title, first and
// last name joined by blanks.
QString userDisplayName(const UserModel& user);
// A tooltip that shows `text` as written: a tooltip reads a text whose first line looks like
// markup as markup, and shows any other text, entities included, as it stands.
QString plainToolTip(const QString& text);
// A button's text that shows `text` as written: a button reads "&" as the mark of its Alt
// shortcut letter, and hides it.
QString buttonText(const QString& text);
// `label` on at most two lines of `width`, broken at a blank where one fits, the second cut with
// an ellipsis.
QString twoLines(const QFontMetrics& metrics, const QString& label, int width);
// Puts what a limited field keeps of an edit into `edit`, its cursor where the edit left it. The
// field's textChanged runs again for the kept text; the caller guards against it as it needs.
void showEditedText(QPlainTextEdit* edit, const EditedText& kept);
// The product icon at the left of the app bars.
QWidget* appIcon(QWidget* parent = nullptr);
// The product name for app bars, its last part in orange.
QLabel* appName(QWidget* parent = nullptr);
// A blue app bar, 74 high, named `objectName`, that starts with the product icon and name; its
// layout is a QHBoxLayout for the caller to go on with.
QWidget* blueAppBar(const QString& objectName, QWidget* parent);
// The end of an app bar: a thin white line (20 shorter than the bar at each end) between 10s of
// space, then the round power button (no keyboard focus) that runs `onPress`.
void addPowerEnd(QWidget* bar, const QString& buttonName, std::function<void()> onPress);
// A station's finish button ("Finish", "Done", …).
QWidget* buildFinishButton(const QString& label, std::function<void()> action, QWidget* parent = nullptr);

// A count on an icon's top-right corner: white bold figures on a red circle at least 18 across
// and wide enough for "99+". setBadgeText with an empty text hides it.
QLabel* countBadge(const QString& objectName, QWidget* icon);
void setBadgeText(QLabel* badge, const QString& text);

// The priority marker of a case header. `priority` is "" or "<label>|<colour name>": a circle in
// that colour unless the colour is white; an empty column otherwise (also for a text without "|").
QWidget* priorityColor(const QString& priority, const QMargins& padding, QWidget* parent = nullptr);

// A pill with a label and a count in a blue circle.
QPushButton* customChip(std::function<void()> action, const QString& label, const QString& count,
                        QWidget* parent = nullptr);
// The white "validation errors" icon button.
QToolButton* svgIconButton(std::function<void()> action, QWidget* parent = nullptr);

struct SvgTextStyle {
    QColor svgColor = Theme::brandBlueIcon;
    int svgPadding = 4;
    QColor textColor = Theme::brandBlue;
};
// An SVG icon followed by bold text.
QWidget* svgWithText(const QString& asset, const QString& text, int rightMargin,
                     const SvgTextStyle& style = {}, QWidget* parent = nullptr);

// Shown in place of an empty list.
QWidget* noRecordsFoundWidget(const QString& text, int fontSize = 16, QWidget* parent = nullptr);
// Shown by a searchable picker that found nothing.
QWidget* noItemsFoundBuilderWidget(bool isDeviceSettingsPage, QWidget* parent = nullptr);
// Shown by a searchable picker while suggestions load.
QWidget* suggestionsLoadingWidget(QWidget* parent = nullptr);

// How the shared searchable picker is set up; the picker applies these.
struct CommonDropDownSettings {
    bool showArrow = false;
    bool hideKeyboard = false;
    int minimumCharacters = 0;
    bool opensDownwards = true;
    QColor boxColor = Qt::white;
    int boxElevation = 12;
    int boxCornerRadius = 8;
    QColor boxShadowColor = Qt::black;
    QColor hoverColor = Theme::hoverBlue;
    QColor pressedColor = Theme::pressedCard;
    std::optional<int> boxMaxHeight;
    // While new suggestions load, the previous results (or the empty view) stay shown.
    bool keepPreviousResultsWhileLoading = true;
    std::function<QWidget*(QWidget*)> loadingBuilder;
    std::function<QWidget*(QWidget*)> noItemsFoundBuilder;
};
CommonDropDownSettings commonCustomDropDownSettings(bool showArrow, bool hideKeyboard = false,
                                                    bool isAddOrEditTemplate = false,
                                                    bool isDeviceSettingsPage = false,
                                                    int minimumCharacters = 0);

} // namespace Utils
