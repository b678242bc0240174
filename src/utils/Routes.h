#pragma once

#include <QString>

// Names of the screens the navigator can build.
namespace Routes {
inline const QString splash = QStringLiteral("splash");
inline const QString login = QStringLiteral("login");
inline const QString help = QStringLiteral("help");

// Argument of the sign-in route: true shows the "Session Expired" notice.
inline const QString sessionExpiredArg = QStringLiteral("sessionExpired");
} // namespace Routes
