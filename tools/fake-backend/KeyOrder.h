#pragma once

// The member names of JSON objects in the order the sender wrote them. QJsonObject sorts its
// keys, so the fake reads the order from the body's text itself, with a reader of its own: a
// fake that used the client's reader could not catch that reader's faults.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace fake::keyorder {

// The names of the top-level object's members, in order; nothing when the text is not JSON or
// not an object.
std::optional<QStringList> objectKeys(const QByteArray& text);

// For a top-level list: per item, its member names in order, or nothing for an item that is not
// an object. Nothing when the text is not JSON or not a list.
std::optional<QList<std::optional<QStringList>>> itemKeys(const QByteArray& text);

// The same for the list under one member of the top-level object; nothing when the text is not
// an object or the member is absent or not a list.
std::optional<QList<std::optional<QStringList>>> memberItemKeys(const QByteArray& text, const QString& member);

} // namespace fake::keyorder
