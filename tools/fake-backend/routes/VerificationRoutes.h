#pragma once

// The verification station's two back-end calls as the fake serves them. The cases live in the
// back end's store under kCases (seeded from data/verification/cases.json), each an object with
// "caseInformation", "jarInformation", "caseTags" and "caseNotes", so a test can change what the
// server knows; a save writes the jars' flags back into it.

#include "FakeBackend.h"

#include <QString>

namespace fake::verification {

inline const QString kCases = QStringLiteral("verification/cases");
inline const QString kScanPath = QStringLiteral("/api/v1/verification/scanajar");
inline const QString kSavePath = QStringLiteral("/api/v1/verification/saveverifiedjars");

// Answers every scan with this envelope (after the checks of what was received), for replies the
// data cannot produce; an empty object goes back to the data.
void setCannedScanReply(FakeBackend& backend, const QJsonObject& envelope);

} // namespace fake::verification
