#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace fake {

class FakeBackend;

// The bulk slides (expected and extra) with the accepted assignments applied: the last
// "assigncase" of a case sets its slides' pathologist, an "Unassign" clears it.
QJsonArray bulkSlides(FakeBackend& backend);

// The case a bulk scan names (an accession number or a slide label of the bulk slides), in the
// shape of the case load's content; nothing for another text.
std::optional<QJsonObject> bulkCase(FakeBackend& backend, const QString& scan);

} // namespace fake
