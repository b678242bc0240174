/*
 * Gives the screens and their arguments one spelling each. A RouteRequest carries one of the route
 * names in `route` and the argument keys in its `args` map, so the sender and the receiver must
 * use the same constant. Constants ending in Arg are keys; the others are routes. The header's
 * extern declarations are what give these const objects external linkage, so it has to be included
 * before the definitions.
 */
#include "utils/Routes.h"

// Defined once here rather than inline in the header: see utils/ThemeColors.cpp.

namespace Routes {
const QString splash = QStringLiteral("splash");
const QString login = QStringLiteral("login");
const QString help = QStringLiteral("help");
const QString selectModule = QStringLiteral("selectModule");
const QString deviceSettings = QStringLiteral("deviceSettings");
const QString home = QStringLiteral("home");
const QString embeddingHome = QStringLiteral("embeddingHome");
const QString verificationHome = QStringLiteral("verificationHome");
const QString microtomyHome = QStringLiteral("microtomyHome");
const QString caseAssemblyHome = QStringLiteral("caseAssemblyHome");
const QString receivingHome = QStringLiteral("receivingHome");
const QString verification = QStringLiteral("verification");
// The key's text drops the Arg suffix of its constant. Reading a key that is not in a QVariantMap
// gives an invalid QVariant, which turns into false or an empty text without an error, so a
// changed spelling goes unnoticed.
const QString scanDataArg = QStringLiteral("scanData");
const QString embedding = QStringLiteral("embedding");
const QString moduleArg = QStringLiteral("module");
const QString fromLoginArg = QStringLiteral("fromLogin");
const QString sessionExpiredArg = QStringLiteral("sessionExpired");
const QString accountCaseTypeConfigArg = QStringLiteral("accountCaseTypeConfig");
const QString showCompletedMessageArg = QStringLiteral("showCompletedMessage");
const QString redoEmbeddingArg = QStringLiteral("redoEmbedding");
const QString redoEmbeddingReasonArg = QStringLiteral("redoEmbeddingReason");
} // namespace Routes

namespace Routes {
const QString microtomy = QStringLiteral("microtomy");
const QString microtomyCassettePicker = QStringLiteral("microtomyCassettePicker");
const QString cassettesArg = QStringLiteral("cassettes");
const QString isFromMicrotomyAreaArg = QStringLiteral("isFromMicrotomyArea");
const QString fromArg = QStringLiteral("from");
// Not interchangeable with overridePreviousStateValidationArg, though both concern overriding the
// previous-state rule: this key goes to the cassette picker, the other to the case-assembly
// screen.
const QString overridePermissionArg = QStringLiteral("overridePermission");
} // namespace Routes

namespace Routes {
const QString microtomyAddOrEditSlide = QStringLiteral("microtomyAddOrEditSlide");
const QString slideArg = QStringLiteral("slide");
const QString microtomyAddOrEditStains = QStringLiteral("microtomyAddOrEditStains");
const QString isEditArg = QStringLiteral("isEdit");
} // namespace Routes

namespace Routes {
const QString grossing = QStringLiteral("grossing");
const QString jarArg = QStringLiteral("jar");
const QString forceReloadArg = QStringLiteral("forceReload");
} // namespace Routes

namespace Routes {
const QString receiving = QStringLiteral("receiving");
const QString trackingNumberArg = QStringLiteral("trackingNumber");
const QString courierArg = QStringLiteral("courier");
} // namespace Routes

namespace Routes {
const QString caseAssembly = QStringLiteral("caseAssembly");
const QString caseAssemblyBulk = QStringLiteral("caseAssemblyBulk");
const QString caseAssemblySettings = QStringLiteral("caseAssemblySettings");
const QString overridePreviousStateValidationArg = QStringLiteral("overridePreviousStateValidation");
const QString packageDetailsArg = QStringLiteral("packageDetails");
const QString isAddToPackageArg = QStringLiteral("isAddToPackage");
} // namespace Routes
