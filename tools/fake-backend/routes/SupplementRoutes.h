#pragma once

// Case supplements as the fake keeps them: every record it issued, per case, with the content it
// was sent. Uploads, deletions and lists work on these; the content download serves them.

#include "FakeBackend.h"

#include <QJsonObject>
#include <QString>

namespace fake::supplements {

// Items {"record": the supplement record as listed, "contentBase64": the stored bytes}.
inline const QString kSupplements = QStringLiteral("supplements/records");
// Display names of uploaders by user id (text); an unknown uploader is listed without one.
inline const QString kUploaders = QStringLiteral("supplements/uploaders");

// Adds one stored supplement (tests seed odd records this way); its content becomes downloadable.
void addSupplement(FakeBackend& backend, const QJsonObject& record, const QByteArray& content = {});

} // namespace fake::supplements
