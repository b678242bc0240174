#pragma once

// The receiving station's three back-end calls as the fake serves them. The packages, the
// laboratories each organisation owns and the ordering facilities of each laboratory account live
// in the store (seeded from data/receiving/receiving.json); a save writes the package back, so
// the next look-up of its tracking number and courier finds it.

#include "FakeBackend.h"

#include <QString>

namespace fake::receiving {

inline const QString kPackages = QStringLiteral("receiving/packages");
inline const QString kLaboratories = QStringLiteral("receiving/laboratories");
inline const QString kOrderingFacilities = QStringLiteral("receiving/orderingfacilities");
// Unknown tracking numbers (upper case) answered otherwise than by a success without a package.
inline const QString kUnknownAnswers = QStringLiteral("receiving/unknownanswers");
inline const QString kScannedDataPath = QStringLiteral("/api/v1/receiving/getscanneddata");
inline const QString kOrderingFacilitiesPath = QStringLiteral("/api/v2/masterdata/getorderingfacilities");
inline const QString kSavePath = QStringLiteral("/api/v1/receiving/savepackagedetails");
// The id the next new package gets.
inline const QString kNextPackageId = QStringLiteral("receiving/nextpackageid");

// Answers every save with this envelope (after the checks of what was received); an empty object
// goes back to the data.
void setCannedSaveReply(FakeBackend& backend, const QJsonObject& envelope);

} // namespace fake::receiving
