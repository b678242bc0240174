/*
 * Holds one fixed table that describes the six stations and looks rows up in it. rows() builds the
 * table on first use; find() and findByName() walk it from the top and return a pointer to the
 * matching row, or nullptr. Callers get pointers into the shared table rather than copies, so
 * nothing has to be freed and the rows cannot be changed through them.
 */
#include "data/StationTable.h"

#include "utils/Routes.h"

namespace StationTable {

// The table is a function-local static: it is filled on the first call, not at program start, and
// stays in place until the program exits. References and row pointers taken from it remain usable
// for that long.
const QList<StationRow>& rows()
{
    // The members must be named in the order StationRow declares them, or the code does not
    // compile. A member left out keeps the default from the header: verification names no
    // previousStateWord, so it has no override of its own, and only microtomy sets
    // newPrintServicesOnly. Case assembly does have a previousStateWord but leaves
    // previousStateForAll and previousStateInModules false.
    static const QList<StationRow> table{
        {.module = ModuleName::grossing,
         .name = QStringLiteral("grossing"),
         .title = QStringLiteral("Grossing"),
         .settingsTitle = QStringLiteral("Grossing Settings"),
         .homeRoute = Routes::home,
         .icon = QStringLiteral("assets/grossing/grossing_module.svg"),
         .previousStateWord = QStringLiteral("Grossing"),
         .previousStateForAll = true,
         .previousStateInModules = true,
         .flagWord = QStringLiteral("GrossingModule"),
         .siteNotUsedSuffix = QStringLiteral("_Grossing.Show.SiteNotUsed"),
         .flags = {QStringLiteral("ValidationOnTouchGrossAttributes"),
                   QStringLiteral("ShorttoLongDimensionsFormat"), QStringLiteral("AutoSaveInSeconds"),
                   QStringLiteral("EnableAudioRecording"), QStringLiteral("AutoFinishGrossing"),
                   QStringLiteral("DontOpenCassetteDetails"), QStringLiteral("DisableMandatoryVerification"),
                   QStringLiteral("DisableMandatoryJarVerification")}},
        {.module = ModuleName::embedding,
         .name = QStringLiteral("embedding"),
         .title = QStringLiteral("Embedding"),
         .settingsTitle = QStringLiteral("Embedding Settings"),
         .homeRoute = Routes::embeddingHome,
         .icon = QStringLiteral("assets/embedding/embedding_module.svg"),
         .previousStateWord = QStringLiteral("Embedding"),
         .previousStateForAll = true,
         .previousStateInModules = true,
         .flagWord = QStringLiteral("EmbeddingModule"),
         .flags = {QStringLiteral("ShorttoLongDimensionsFormat"), QStringLiteral("AutoSaveInSeconds")}},
        {.module = ModuleName::verification,
         .name = QStringLiteral("verification"),
         .title = QStringLiteral("Verification"),
         .settingsTitle = QStringLiteral("Verification Settings"),
         .homeRoute = Routes::verificationHome,
         .icon = QStringLiteral("assets/verification/verification_module.svg"),
         .flagWord = QStringLiteral("VerificationModule"),
         .siteNotUsedSuffix = QStringLiteral("_SiteInformation.Show.SiteNotUsed"),
         .flags = {QStringLiteral("DisableMandatoryVerification"), QStringLiteral("AutoSaveInSeconds")}},
        {.module = ModuleName::microtomy,
         .name = QStringLiteral("microtomy"),
         .title = QStringLiteral("Microtomy"),
         .settingsTitle = QStringLiteral("Microtomy Settings"),
         .homeRoute = Routes::microtomyHome,
         .icon = QStringLiteral("assets/microtomy/microtomy_module.svg"),
         .previousStateWord = QStringLiteral("Microtomy"),
         .previousStateForAll = true,
         .previousStateInModules = true,
         .flagWord = QStringLiteral("MicrotomyModule"),
         .flags = {QStringLiteral("ShorttoLongDimensionsFormat"),
                   QStringLiteral("DisableMandatoryVerification"), QStringLiteral("AutoSaveInSeconds"),
                   QStringLiteral("EnableUnstainedReverification")},
         .newPrintServicesOnly = true},
        {.module = ModuleName::caseassembly,
         .name = QStringLiteral("caseassembly"),
         .title = QStringLiteral("Case Assembly"),
         .settingsTitle = QStringLiteral("Case Assembly Settings"),
         .homeRoute = Routes::caseAssemblyHome,
         .icon = QStringLiteral("assets/common/Quorvex+_Favicon.svg"),
         .previousStateWord = QStringLiteral("CaseAssembly"),
         .flagWord = QStringLiteral("CaseAssemblyModule"),
         .needsLaboratory = true},
        {.module = ModuleName::receiving,
         .name = QStringLiteral("receiving"),
         .title = QStringLiteral("Receiving"),
         // The form of receiving carries the plain heading.
         .settingsTitle = QStringLiteral("Settings"),
         .homeRoute = Routes::receivingHome,
         .icon = QStringLiteral("assets/receiving/receiving_select_process.png"),
         .flagWord = QStringLiteral("ReceivingModule"),
         .flags = {QStringLiteral("EnableAddressAllfacilities")},
         .needsLaboratory = true},
    };
    return table;
}

const StationRow* find(ModuleName module)
{
    // The loop variable has to stay a reference: the address returned is that of the row in the
    // table, while the address of a copy would dangle on return.
    for (const StationRow& row : rows())
        if (row.module == module)
            return &row;
    // ModuleName::none has no row and ends here, so callers must test the pointer before using it.
    return nullptr;
}

const StationRow* findByName(const QString& name)
{
    // The comparison is case-sensitive and looks at name, not title: "caseassembly" finds its row,
    // while "CaseAssembly" and "Case Assembly" give nullptr. Names must stay unique, since the
    // first match wins.
    for (const StationRow& row : rows())
        if (row.name == name)
            return &row;
    return nullptr;
}

} // namespace StationTable
