#pragma once

// The values the gross-description templates' placeholders take from the grossing form:
// "{{Dimension}}", "{{ShortToLongDimensions}}", "{{DimensionRange}}" and
// "{{SiteAndCassetteIDRange}}", and the blank-editor test. None of them keeps state.

#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QList>
#include <QString>
#include <optional>

namespace Utils {

QString getDimension(const GrossingAreaLoadedState& form, const GrossingLoaded& grossing);
// Any state other than the loaded one (none here) gives "".
QString getShortToLongDimensions(const std::optional<GrossingAreaLoadedState>& form);
QString getDimensionRange(const GrossingAreaLoadedState& form);
QString getSiteAndCassetteIdRange(const GrossingAreaLoadedState& form, const GrossingLoaded& grossing);
QString getSiteAndCassetteIdRangeWindows(const QString& cassetteCount, const GrossingLoaded& grossing,
                                         const QList<CaseMaterialInfoModel>& cassettes);

// The plain text of the gross-description editor, shared by the form and its checks.
QString& grossDescriptionControllerWeb();
bool isGrossDescriptionEmpty();

} // namespace Utils
