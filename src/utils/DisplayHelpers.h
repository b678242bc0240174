#pragma once

#include "utils/ThemeColors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Text and colour helpers shared by the station screens. Colours are 0xAARRGGBB values here so the
// headless core needs no GUI types; widgets turn them into QColor with QColor::fromRgba.
namespace Utils {

using Argb = quint32;

inline constexpr Argb kTagYellow = 0xFFFFF000;
inline constexpr Argb kBlack = 0xFF000000;
inline constexpr Argb kMandatoryRed = 0xFFE15353;
inline constexpr Argb kBorderGrey = 0xFF9E9E9E;

// The text itself, or nothing when it is absent, blank, or the word "null" in any letter case.
std::optional<QString> isValidString(const std::optional<QString>& text);

// The colour keywords of CSS Color Module Level 3, lower case (gray and grey forms both).
const QHash<QString, Argb>& namedColors();

// A colour keyword (any case, blanks around allowed) or "#RRGGBB" / "#AARRGGBB"; nothing otherwise.
std::optional<Argb> getColorFromName(const std::optional<QString>& text);

// The first colour found in the tag's own text, then its group's, then the group above; else
// the fallback.
Argb getCaseTagColor(const std::optional<QString>& secondLevel, Argb fallback,
                     const std::optional<QString>& firstLevel, const std::optional<QString>& own);

// Red while the field's key (lower-cased) is still among the keys to fill, else grey.
Argb mandatBorderColour(const QStringList& keysToFill, const QString& fieldKey);

struct HeadingStyle {
    QString color = ThemeColor::black;
    int pixelSize = 16;
    int weight = 600;
};

// Rich text: the heading, then a red "*" when the field is mandatory.
QString headdingWithAsterisk(const QString& heading, bool mandatory, const HeadingStyle& textStyle = {});

// What clearing a mandatory-field highlight needs of a station's form state holder: the keys still
// to fill (nothing unless its form is loaded) and the event that highlights a new list.
class MandatoryFieldHighlights {
public:
    virtual ~MandatoryFieldHighlights() = default;
    virtual std::optional<QStringList> keysToFill() const = 0;
    virtual void highlightMandatoryFields(QStringList keys) = 0;
};

// Once a field is filled: drops its key from the station's list and re-highlights. Stations
// without highlights pass nullptr.
void removeMandetKey(MandatoryFieldHighlights* station, const QString& fieldKey);

} // namespace Utils
