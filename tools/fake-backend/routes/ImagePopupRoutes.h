#pragma once

// Images of receiving packages as the fake keeps them: every attachment it issued, with the
// ordering facility it was sent for and its content. Uploads and deletions work on these; the
// download serves them by the storage file id and name the fake issued.

#include "FakeBackend.h"

#include <QJsonObject>
#include <QString>

namespace fake::packageimages {

// Items {"attachment": the stored attachment, "facilityAccountID": the facility (or null),
// "contentBase64": the stored bytes}.
inline const QString kAttachments = QStringLiteral("receiving/packageattachments");

} // namespace fake::packageimages
