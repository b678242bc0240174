#pragma once

#include "data/models/ModuleName.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Utils {

// Case statuses (lower case) at which embedding and microtomy accept a cassette.
const QStringList& validStatuses();
// True when the case status, lower-cased, is one of validStatuses().
bool isValidStatus(const QString& caseStatus);

// The station of a configured station key; the comparison is exact ("Grossing" is none).
ModuleName getModuleNameFromString(const QString& key);

// The previous state configured for grossing, embedding or microtomy in the modules
// configuration text: "modules" → "row" → the child whose key, lower-cased, names the station.
// "" for the other stations; nothing when the station has no child or the configuration does
// not read.
std::optional<QString> getPreviousState(ModuleName station, const QString& modulesJsonConfig);

// The save kind of the microtomy case screen: "save", "Finish" or "Done".
template <class Slide>
QString getSaveActionType(const QList<Slide>& newlyVerifiedSlides, const QList<Slide>& slides)
{
    if (newlyVerifiedSlides.isEmpty() || slides.isEmpty())
        return QStringLiteral("save");
    for (const Slide& slide : slides)
        if (!slide.isSlideVerified && !slide.unstainedSlideVerified)
            return QStringLiteral("Done");
    return QStringLiteral("Finish");
}

} // namespace Utils
