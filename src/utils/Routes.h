#pragma once

#include <QString>

// Names of the screens the navigator can build.
namespace Routes {
extern const QString splash;
extern const QString login;
extern const QString help;
extern const QString selectModule;   // station selection
extern const QString deviceSettings; // args: module, fromLogin
extern const QString home;           // the grossing home
extern const QString embeddingHome;
extern const QString verificationHome;
extern const QString microtomyHome;
extern const QString caseAssemblyHome;
extern const QString receivingHome;
// The verification case screen; args: scanData, the scanned accession number or jar label.
extern const QString verification;
extern const QString scanDataArg;
// The embedding screen; args: the case-type configuration (its JSON text) and the three flags below.
extern const QString embedding;

// Arguments of the device settings route: the station's ModuleName name and whether it was
// opened from sign-in.
extern const QString moduleArg;
extern const QString fromLoginArg;

// Argument of the sign-in route: true shows the "Session Expired" notice.
extern const QString sessionExpiredArg;
// Arguments of the embedding route.
extern const QString accountCaseTypeConfigArg;
extern const QString showCompletedMessageArg;
extern const QString redoEmbeddingArg;
extern const QString redoEmbeddingReasonArg;
} // namespace Routes

// The microtomy case screen and its cassette picker (a dialog route).
namespace Routes {
extern const QString microtomy;
extern const QString microtomyCassettePicker;
// Picker arguments: the cassettes found (a JSON array), whether the scan came from the case
// screen, the save kind for the open cassette and whether the previous-state rule may be
// overridden.
extern const QString cassettesArg;
extern const QString isFromMicrotomyAreaArg;
extern const QString fromArg;
extern const QString overridePermissionArg;
} // namespace Routes

// The microtomy slide page (args: the SlideModel) and the stains editor (args: isEdit).
namespace Routes {
extern const QString microtomyAddOrEditSlide;
extern const QString slideArg;
extern const QString microtomyAddOrEditStains;
extern const QString isEditArg;
} // namespace Routes

// The grossing screen for one jar; args: the jar (its JSON text), the case type's configuration
// (its JSON text) and forceReload.
namespace Routes {
extern const QString grossing;
extern const QString jarArg;
extern const QString forceReloadArg;
} // namespace Routes

// The receiving screen; args: the receiving configuration (its JSON text), the tracking number
// and the courier.
namespace Routes {
extern const QString receiving;
extern const QString trackingNumberArg;
extern const QString courierArg;
} // namespace Routes

// Case assembly: the case screen (arg: whether the previous-state rule may be overridden), the
// bulk scan screen (arg: the first scan) and the general settings.
namespace Routes {
extern const QString caseAssembly;
extern const QString caseAssemblyBulk;
extern const QString caseAssemblySettings;
extern const QString overridePreviousStateValidationArg;
// The bulk scan screen in add-to-package mode: the package (its JSON text) and the flag.
extern const QString packageDetailsArg;
extern const QString isAddToPackageArg;
} // namespace Routes
