#pragma once

// What each station is, in one place: its names, home, titles, the session-store keys it owns
// and the organisation switches it reads. ModuleNames, the home routes, the shell's titles, the
// device settings form, station selection and the master-data repository all read these rows,
// so a new station is one more row (and its ModuleName value).

#include "data/models/ModuleName.h"

#include <QList>
#include <QString>
#include <QStringList>

struct StationRow {
    ModuleName module = ModuleName::none;
    // "caseassembly": the ModuleName name, the "ModuleKey" preference, the station key of the
    // configurations and the member of the device-setting configuration.
    QString name;
    QString title;         // "Case Assembly": the station's own screens
    QString settingsTitle; // "Case Assembly Settings": the device settings form
    QString homeRoute;     // Routes::caseAssemblyHome
    QString icon;          // the station selection card's picture (a resource path)

    // The session-store key word of the previous-state override ("CaseAssembly"); empty: the
    // station keeps no override of its own.
    QString previousStateWord;
    // A reply that names no station sets the override for this station too. Case assembly is
    // left out: it keeps asking until a reply names it.
    bool previousStateForAll = false;
    // The previous state is read from the modules configuration.
    bool previousStateInModules = false;
    // The word in the session-store keys of its switches ("GrossingModule").
    QString flagWord;
    // The session-store key suffix of its "site not used" switch ("_Grossing.Show.SiteNotUsed").
    QString siteNotUsedSuffix;
    // The organisation switches it reads from master data, in the order they are requested.
    QStringList flags;

    // The device settings form: a laboratory is required.
    bool needsLaboratory = false;
    // The device settings form offers only print services of the new domain.
    bool newPrintServicesOnly = false;
};

namespace StationTable {

// The six stations in ModuleName order.
const QList<StationRow>& rows();
// The row of a station; nullptr for none.
const StationRow* find(ModuleName module);
// The row whose name equals the text exactly; nullptr for any other text.
const StationRow* findByName(const QString& name);

} // namespace StationTable
