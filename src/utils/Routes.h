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
// The verification case screen; args: scanData, the scanned accession number or jar label.
inline const QString verification = QStringLiteral("verification");
inline const QString scanDataArg = QStringLiteral("scanData");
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

// The microtomy case screen and its cassette picker (a dialog route).
namespace Routes {
inline const QString microtomy = QStringLiteral("microtomy");
inline const QString microtomyCassettePicker = QStringLiteral("microtomyCassettePicker");
// Picker arguments: the cassettes found (a JSON array), whether the scan came from the case
// screen, the save kind for the open cassette and whether the previous-state rule may be
// overridden.
inline const QString cassettesArg = QStringLiteral("cassettes");
inline const QString isFromMicrotomyAreaArg = QStringLiteral("isFromMicrotomyArea");
inline const QString fromArg = QStringLiteral("from");
inline const QString overridePermissionArg = QStringLiteral("overridePermission");
} // namespace Routes

// The microtomy slide page (args: the SlideModel) and the stains editor (args: isEdit).
namespace Routes {
inline const QString microtomyAddOrEditSlide = QStringLiteral("microtomyAddOrEditSlide");
inline const QString slideArg = QStringLiteral("slide");
inline const QString microtomyAddOrEditStains = QStringLiteral("microtomyAddOrEditStains");
inline const QString isEditArg = QStringLiteral("isEdit");
} // namespace Routes

// The grossing screen for one jar; args: the jar (its JSON text), the case type's configuration
// (its JSON text) and forceReload.
namespace Routes {
inline const QString grossing = QStringLiteral("grossing");
inline const QString jarArg = QStringLiteral("jar");
inline const QString forceReloadArg = QStringLiteral("forceReload");
} // namespace Routes

// The receiving screen; args: the receiving configuration (its JSON text), the tracking number
// and the courier.
namespace Routes {
inline const QString receiving = QStringLiteral("receiving");
inline const QString trackingNumberArg = QStringLiteral("trackingNumber");
inline const QString courierArg = QStringLiteral("courier");
} // namespace Routes

// Case assembly: the case screen (arg: whether the previous-state rule may be overridden), the
// bulk scan screen (arg: the first scan) and the general settings.
namespace Routes {
inline const QString caseAssembly = QStringLiteral("caseAssembly");
inline const QString caseAssemblyBulk = QStringLiteral("caseAssemblyBulk");
inline const QString caseAssemblySettings = QStringLiteral("caseAssemblySettings");
inline const QString overridePreviousStateValidationArg = QStringLiteral("overridePreviousStateValidation");
// The bulk scan screen in add-to-package mode: the package (its JSON text) and the flag.
inline const QString packageDetailsArg = QStringLiteral("packageDetails");
inline const QString isAddToPackageArg = QStringLiteral("isAddToPackage");
} // namespace Routes
