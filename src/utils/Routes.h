#pragma once

#include <QString>

// Names of the screens the navigator can build.
namespace Routes {
inline const QString splash = QStringLiteral("splash");
inline const QString login = QStringLiteral("login");
} // namespace Routes
