#pragma once

#include <QString>

// Names of the screens the navigator can build.
namespace Routes {
inline const QString splash = QStringLiteral("splash");
inline const QString login = QStringLiteral("login");
// Station selection and the device settings page (args "fromLogin": bool, "module": station name).
inline const QString selectProcess = QStringLiteral("selectProcess");
inline const QString deviceSettings = QStringLiteral("deviceSettings");
// The station homes.
inline const QString home = QStringLiteral("home"); // grossing
inline const QString embeddingHome = QStringLiteral("embeddingHome");
inline const QString verificationHome = QStringLiteral("verificationHome");
inline const QString microtomyHome = QStringLiteral("microtomyHome");
inline const QString caseAssemblyHome = QStringLiteral("caseAssemblyHome");
inline const QString receivingHome = QStringLiteral("receivingHome");
} // namespace Routes
