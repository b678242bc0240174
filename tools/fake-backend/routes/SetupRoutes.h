#pragma once

#include "FakeBackend.h"

namespace fake::setup {

// Gives an organisation the demonstration workstation configuration: every station in the
// station selection, and device settings in both section shapes.
void configureWorkstation(FakeBackend& backend, const QJsonValue& organizationId);

} // namespace fake::setup
