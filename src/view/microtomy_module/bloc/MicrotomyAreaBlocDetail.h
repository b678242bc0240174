#pragma once

// Helpers the microtomy area holder's sources share (MicrotomyAreaBloc.cpp, MicrotomyAreaStains.cpp).

#include <QString>
#include <optional>

namespace MicrotomyAreaDetail {

// The stored workstation id; nothing (and a console line) when the store cannot be read.
std::optional<QString> storedWorkStationId();
void snack(const QString& message);

} // namespace MicrotomyAreaDetail
