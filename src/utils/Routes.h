#pragma once

#include <QString>

// Names of the screens the navigator can build.
namespace Routes {
inline const QString splash = QStringLiteral("splash");
inline const QString login = QStringLiteral("login");
inline const QString help = QStringLiteral("help");
inline const QString selectModule = QStringLiteral("selectModule");     // station selection
inline const QString deviceSettings = QStringLiteral("deviceSettings"); // args: module, fromLogin
inline const QString home = QStringLiteral("home");                     // the grossing home
inline const QString embeddingHome = QStringLiteral("embeddingHome");
inline const QString verificationHome = QStringLiteral("verificationHome");
inline const QString microtomyHome = QStringLiteral("microtomyHome");
inline const QString caseAssemblyHome = QStringLiteral("caseAssemblyHome");
inline const QString receivingHome = QStringLiteral("receivingHome");
// The embedding screen; args: the case-type configuration (its JSON text) and the three flags below.
inline const QString embedding = QStringLiteral("embedding");

// Arguments of the device settings route: the station's ModuleName name and whether it was
// opened from sign-in.
inline const QString moduleArg = QStringLiteral("module");
inline const QString fromLoginArg = QStringLiteral("fromLogin");

// Argument of the sign-in route: true shows the "Session Expired" notice.
inline const QString sessionExpiredArg = QStringLiteral("sessionExpired");
// Arguments of the embedding route.
inline const QString accountCaseTypeConfigArg = QStringLiteral("accountCaseTypeConfig");
inline const QString showCompletedMessageArg = QStringLiteral("showCompletedMessage");
inline const QString redoEmbeddingArg = QStringLiteral("redoEmbedding");
inline const QString redoEmbeddingReasonArg = QStringLiteral("redoEmbeddingReason");
} // namespace Routes
