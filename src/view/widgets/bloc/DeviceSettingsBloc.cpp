/*
 * Turns the organisation's JSON configuration and the stored preferences into the state of the
 * device settings form, and writes the technician's changes back. Opening parses the
 * configuration, lays out the rows and only then fills in values, because setValue drops a key
 * that has no field. The edit handlers copy the state, change the copy and emit it. Saving writes
 * the preferences first and the session store last, then either navigates away or reloads the
 * stored values as the new comparison base. The state's own methods work out from rows and values
 * what the form may offer.
 */
#include "view/widgets/bloc/DeviceSettingsBloc.h"

#include "app/services/WorkstationConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/StationTable.h"
#include "data/models/DeviceSettingField.h"
#include "data/models/JsonRead.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/Routes.h"
#include "utils/Utils.h"

#include <QJsonArray>
#include <QPointer>

namespace Keys = DeviceSettingKeys;

namespace {

// A module without a row in the station table needs no laboratory.
bool needsLaboratory(ModuleName module)
{
    const StationRow* row = StationTable::find(module);
    return row && row->needsLaboratory;
}

// Keys are compared trimmed and in lower case, so " ControlScanId " matches Keys::controlScan;
// rowOf brings its cell keys to the same form.
QString keyOf(const QJsonObject& field)
{
    return json::textOrEmpty(field, QStringLiteral("key")).trimmed().toLower();
}

// The objects of a configuration list. Absent or null is an empty list; anything else that is
// not a list of objects is a broken configuration, which the form reports rather than skips.
QList<QJsonObject> objectsOf(const QJsonValue& value)
{
    QList<QJsonObject> out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("device settings: a list was expected"));
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isObject())
            throw JsonReadError(QStringLiteral("device settings: an entry is not an object"));
        out.append(v.toObject());
    }
    return out;
}

// A section holds a list of rows under "row", or is itself one row.
QList<QJsonObject> rowsOf(const QJsonObject& section)
{
    // A section without "row" is handed back as its own single row, so callers read its "children"
    // directly. An empty list under "row" gives no rows at all.
    const QJsonValue rows = section.value(QStringLiteral("row"));
    if (rows.isUndefined() || rows.isNull())
        return {section};
    return objectsOf(rows);
}

// The fields of one row. The whole row is read before it is laid out: a broken entry then
// leaves no half-built row behind the placeholder.
std::optional<DeviceSettingsRow> rowOf(const QJsonValue& children, bool hasUser)
{
    QList<std::pair<DeviceSettingField, QJsonValue>> fields;
    for (const QJsonObject& child : objectsOf(children))
        fields.append({DeviceSettingField::fromMap(child), child.value(QStringLiteral("formFieldType"))});

    DeviceSettingsRow row;
    for (const auto& [f, kind] : std::as_const(fields)) {
        DeviceSettingsCell cell{DeviceSettingsCell::Kind::text, f.key.trimmed().toLower(), f.heading,
                                f.hinttext};
        // The text type has to match exactly, while the drop-down type ignores case: "DropDown" is
        // a drop-down, but "textfield" falls through to the check box.
        if (kind == QJsonValue(QStringLiteral("textField"))) {
            row.cells.append(cell);
        } else if (kind.isString() &&
                   kind.toString().compare(QStringLiteral("dropdown"), Qt::CaseInsensitive) == 0) {
            // Other drop-downs have nothing to pick from.
            if (cell.key == Keys::laboratory && hasUser) {
                // Without a signed-in user this field is left out, since its choices come from the
                // user's locations.
                cell.kind = DeviceSettingsCell::Kind::laboratory;
                row.cells.append(cell);
            } else if (cell.key == Keys::printer) {
                cell.kind = DeviceSettingsCell::Kind::printer;
                row.cells.append(cell);
                // One printer cell marks the whole row, so other cells beside it are counted with
                // the printer card too.
                row.printer = true;
            }
        } else {
            cell.kind = DeviceSettingsCell::Kind::checkBox;
            row.cells.append(cell);
        }
    }
    // A row left with no cells is dropped rather than returned empty, because isLoading judges by
    // the number of rows.
    if (row.cells.isEmpty())
        return std::nullopt;
    return row;
}

// Keeps the values limited to keys that have a field. Called before the rows are laid out, it
// silently does nothing.
void setValue(DeviceSettingsState& s, const QString& key, const QString& text)
{
    if (s.hasField(key))
        s.values.insert(key, text);
}

// Call it only from inside a catch handler: std::current_exception is null elsewhere.
void logFailure(const QString& what)
{
    Console::line(what, Console::describe(std::current_exception()));
}

} // namespace

// ---- state ---------------------------------------------------------------------------------

bool DeviceSettingsCell::required() const
{
    return kind == Kind::laboratory || (kind == Kind::text && key == Keys::workstation);
}

// Check boxes do not count as fields. A key found only on a check box has no text value and cannot
// be edited.
bool DeviceSettingsState::hasField(const QString& key) const
{
    for (const DeviceSettingsRow& row : rows)
        for (const DeviceSettingsCell& cell : row.cells)
            if (cell.kind != DeviceSettingsCell::Kind::checkBox && cell.key == key)
                return true;
    return false;
}

QString DeviceSettingsState::value(const QString& key) const
{
    return hasField(key) ? values.value(key) : QString();
}

// Same search as hasField, first match wins; checkBox doubles as the answer for "no such field".
DeviceSettingsCell::Kind DeviceSettingsState::kindOf(const QString& key) const
{
    for (const DeviceSettingsRow& row : rows)
        for (const DeviceSettingsCell& cell : row.cells)
            if (cell.kind != DeviceSettingsCell::Kind::checkBox && cell.key == key)
                return cell.kind;
    return DeviceSettingsCell::Kind::checkBox;
}

QString DeviceSettingsState::title() const
{
    return DeviceSettingsBloc::stationTitle(module);
}

QString DeviceSettingsState::buttonText() const
{
    return fromLogin ? QStringLiteral("Finish") : QStringLiteral("Save");
}

// The placeholder counts as a row so that isLoading ends even when nothing could be laid out: no
// rows and unreadable gives 1.
int DeviceSettingsState::mainRowCount() const
{
    int count = unreadable ? 1 : 0;
    for (const DeviceSettingsRow& row : rows)
        count += row.printer ? 0 : 1;
    return count;
}

int DeviceSettingsState::printerRowCount() const
{
    int count = 0;
    for (const DeviceSettingsRow& row : rows)
        count += row.printer ? 1 : 0;
    return count;
}

// Without a printer field this is false whatever is stored, so a save then leaves the print keys
// alone.
bool DeviceSettingsState::printerChanged() const
{
    return hasField(Keys::printer) && value(Keys::printer).trimmed() != storedPrintConfiguration.trimmed();
}

bool DeviceSettingsState::showSaveOrFinishButton() const
{
    if (isLoading())
        return false;
    const QString workstation = value(Keys::workstation).trimmed();
    if (workstation.isEmpty())
        return false;
    // Both sides are trimmed: "WS-1 " typed over a stored "WS-1" is no change.
    const bool workstationChanged = workstation != storedWorkstationId.trimmed();
    // Stations with a laboratory return inside this branch, so the magazine switch does not count
    // as a change for them.
    if (needsLaboratory(module)) {
        const QString lab = value(Keys::laboratory).trimmed();
        if (lab.isEmpty())
            return false;
        return printerChanged() || workstationChanged || lab != storedLaboratoryName.trimmed();
    }
    return printerChanged() || workstationChanged || magazine != storedMagazine;
}

// ---- state holder --------------------------------------------------------------------------

DeviceSettingsBloc::DeviceSettingsBloc(ModuleName module, bool fromLogin, WorkstationConfigSource& source,
                                       QObject* parent)
    : Bloc(DeviceSettingsState{.module = module, .fromLogin = fromLogin}, parent), m_source(source)
{
}

QString DeviceSettingsBloc::stationTitle(ModuleName module)
{
    const StationRow* row = StationTable::find(module);
    return row ? row->settingsTitle : QStringLiteral("Settings");
}

QString DeviceSettingsBloc::stationMember(ModuleName module)
{
    // A workstation set up as no station reads the grossing member.
    const StationRow* row = StationTable::find(module);
    return row ? row->name : ModuleNames::name(ModuleName::grossing);
}

// Sections and their rows flatten into one list: two sections of two rows append four, or fewer
// where a row has no usable field.
void DeviceSettingsBloc::readRows(const QJsonValue& member, bool hasUser, QList<DeviceSettingsRow>& rows)
{
    for (const QJsonObject& section : objectsOf(member))
        for (const QJsonObject& row : rowsOf(section))
            if (std::optional<DeviceSettingsRow> read = rowOf(row.value(QStringLiteral("children")), hasUser))
                rows.append(*read);
}

// A later match overwrites an earlier one because the loops run to the end; no match gives an
// empty string. Throws JsonReadError on a broken list, as readRows does.
QString DeviceSettingsBloc::controlScanId(const QJsonValue& member)
{
    QString id;
    for (const QJsonObject& section : objectsOf(member))
        for (const QJsonObject& row : rowsOf(section))
            for (const QJsonObject& field : objectsOf(row.value(QStringLiteral("children"))))
                if (keyOf(field) == Keys::controlScan)
                    id = json::textOrEmpty(field, QStringLiteral("value"));
    return id;
}

QCoro::Task<> DeviceSettingsBloc::on(OpenDeviceSettings)
{
    // Turns null when the state holder is destroyed. After a wait this is the way to find out,
    // since "this" would simply dangle.
    QPointer<DeviceSettingsBloc> self(this);
    const std::optional<WorkstationConfiguration> config = m_source.loadedConfiguration();
    if (!config)
        co_return; // not signed in: the form keeps loading

    const StationRow* station = StationTable::find(state().module);
    QList<PrintingServices> offered;
    // Stations marked newPrintServicesOnly are offered agents only; a module without a station row
    // is offered the whole list.
    for (const PrintingServices& service : config->printingServices)
        if (!(station && station->newPrintServicesOnly) || service.isAgent())
            offered.append(service);
    // Applied twice: to the state before the wait, which is what gets emitted if parsing fails,
    // and to the fresh state after it, so that changes emitted meanwhile are not overwritten.
    const auto withConfiguration = [&](DeviceSettingsState s) {
        s.printServices = offered;
        s.severalStations = config->hasSeveralStations();
        return s;
    };

    DeviceSettingsState s = withConfiguration(state());
    if (config->deviceSettingJsonConfig.isEmpty()) {
        s.unreadable = true;
    } else {
        try {
            m_config = json::parseObject(config->deviceSettingJsonConfig);
            std::optional<UserModel> user;
            // A failed user lookup does not stop the layout: the form then appears without its
            // laboratory picker.
            try {
                user = co_await SessionManager::instance().getUserDetails();
            } catch (...) {
                logFailure(QStringLiteral("Error reading the user in device settings: "));
            }
            // The form may have been closed while the session store answered.
            if (!self)
                co_return;
            s = withConfiguration(state());
            s.laboratories = user ? user->locations : QList<UserLocationModel>();
            // Value and comparison base start equal, so the switch counts as changed only while it
            // differs from what was stored.
            s.magazine = s.storedMagazine = SharedPref::instance().gethoopersPreference();
            const QJsonValue member = m_config.value(stationMember(s.module));
            // An absent member must be caught here: objectsOf would take it for an empty list, and
            // with no rows and no placeholder the form would go on loading.
            if (!member.isArray()) {
                s.unreadable = true;
            } else {
                // The failure is held back so that the laboratory pick below can work on the rows
                // read so far. Rethrowing it afterwards skips loadStoredValues and reaches the
                // common handler.
                std::exception_ptr broken;
                try {
                    readRows(member, user.has_value(), s.rows);
                } catch (...) {
                    broken = std::current_exception();
                }
                // A laboratory laid out before a broken row is still picked.
                pickOnlyLaboratory(s);
                if (broken)
                    std::rethrow_exception(broken);
                loadStoredValues(s);
            }
        } catch (...) {
            logFailure(QStringLiteral("Error laying out device settings: "));
            s.unreadable = true;
        }
    }
    emitState(s);
    // Reloaded for the next opening; this form keeps the list it started with.
    m_source.reloadPrintingServices();
}

// Needs the rows and laboratories already in s. It acts only when the picker exists and is blank
// and there is exactly one laboratory; with two, the choice stays with the user. It runs before
// loadStoredValues so that a laboratory stored here is read back as the comparison base when the
// stored station matches.
void DeviceSettingsBloc::pickOnlyLaboratory(DeviceSettingsState& s)
{
    if (!needsLaboratory(s.module) || !s.hasField(Keys::laboratory) || s.laboratories.size() != 1 ||
        !s.value(Keys::laboratory).isEmpty())
        return;
    std::optional<QString> stored;
    try {
        stored = SharedPref::instance().getLaboratory();
    } catch (...) {
        logFailure(QStringLiteral("Error reading the laboratory: "));
    }
    if (Utils::isValidString(stored))
        return;
    s.laboratory = s.laboratories.first();
    setValue(s, Keys::laboratory, s.laboratory->displayName);
    try {
        SharedPref::instance().setLaboratory(*s.laboratory);
    } catch (...) {
        // The pick stays on the form and is stored again by the save.
        logFailure(QStringLiteral("Error storing the laboratory: "));
    }
}

// Runs on opening and again after a save. A read that throws leaves s partly filled; both callers
// catch that and still emit the state.
void DeviceSettingsBloc::loadStoredValues(DeviceSettingsState& s) const
{
    SharedPref& prefs = SharedPref::instance();
    const std::optional<QString> storedStation = prefs.getModuleName();
    setValue(s, Keys::controlScan, controlScanId(m_config.value(stationMember(s.module))));
    // Kept as the comparison base even when it was stored for another station. The printer field
    // is blanked below while the base stays, say, "P1", so printerChanged is true and a save
    // replaces the old print keys.
    s.storedPrintConfiguration = prefs.getPrintConfiguration().value_or(QString());
    setValue(s, Keys::printer, s.storedPrintConfiguration);

    // Nothing stored counts as none, so a first set-up of a real station takes the branch below
    // and starts with blank fields.
    const ModuleName stored = storedStation ? ModuleNames::fromName(*storedStation) : ModuleName::none;
    if (stored != s.module) {
        // Values stored for another station are not offered.
        setValue(s, Keys::workstation, QString());
        setValue(s, Keys::printer, QString());
        return;
    }
    s.storedWorkstationId = prefs.getWorkStationId().value_or(QString());
    setValue(s, Keys::workstation, s.storedWorkstationId);
    const std::optional<QString> lab = prefs.getLaboratory();
    if (Utils::isValidString(lab)) {
        s.laboratory = UserLocationModel::fromJson(*lab);
        setValue(s, Keys::laboratory, s.laboratory->displayName);
        s.storedLaboratoryName = s.laboratory->displayName;
    }
}

void DeviceSettingsBloc::on(EditDeviceSetting event)
{
    DeviceSettingsState s = state();
    // A key without a field, or one that belongs to a check box, changes nothing and emits
    // nothing.
    if (!s.hasField(event.key))
        return;
    // Blanks alone are no value in a text field.
    if (s.kindOf(event.key) == DeviceSettingsCell::Kind::text && event.text.trimmed().isEmpty())
        event.text.clear();
    s.values.insert(event.key, event.text);
    emitState(s);
}

// The object is kept beside its display name because the save writes the object while the button
// rule compares the text.
void DeviceSettingsBloc::on(ChooseLaboratory event)
{
    DeviceSettingsState s = state();
    s.laboratory = event.laboratory;
    setValue(s, Keys::laboratory, event.laboratory.displayName);
    emitState(s);
}

void DeviceSettingsBloc::on(ChoosePrintService event)
{
    DeviceSettingsState s = state();
    // The caption is read before the service is moved into the state; the other order would read a
    // moved-from object.
    setValue(s, Keys::printer, event.service.caption());
    s.printService = std::move(event.service);
    emitState(s);
}

// With the text blank and no service chosen, a save empties the print keys if a configuration was
// stored before.
void DeviceSettingsBloc::on(ClearPrintService)
{
    DeviceSettingsState s = state();
    setValue(s, Keys::printer, QString());
    s.printService.reset();
    emitState(s);
}

void DeviceSettingsBloc::on(ToggleMagazine)
{
    DeviceSettingsState s = state();
    s.magazine = !s.magazine;
    emitState(s);
}

void DeviceSettingsBloc::on(ChooseAnotherStation)
{
    Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replace, {}});
}

QCoro::Task<> DeviceSettingsBloc::on(SaveDeviceSettings)
{
    // The flag is emitted before the wait below, so a second press during a running save ends here
    // instead of writing everything again.
    if (state().saving)
        co_return;
    QPointer<DeviceSettingsBloc> self(this);
    DeviceSettingsState s = state();
    s.saving = true;
    emitState(s);

    SharedPref& prefs = SharedPref::instance();
    bool written = false;
    try {
        if (!needsLaboratory(s.module))
            prefs.setLaboratory(std::nullopt);
        // loadStoredValues accepts the stored values only under this station's name, so the reload
        // after the save depends on this write.
        prefs.setModuleName(s.module);
        prefs.sethoopersPreference(s.magazine);
        // loadStoredValues does not read the magazine, so its comparison base has to move here.
        s.storedMagazine = s.magazine;
        prefs.setWorkStationId(s.value(Keys::workstation));
        prefs.setLaboratory(s.laboratory);
        // s still holds the old stored configuration at this point, which is how the change is
        // recognised. With no service chosen both keys are written empty.
        if (s.printerChanged()) {
            // A reference into s, so the reset below has to come after both keys are written.
            const std::optional<PrintingServices>& chosen = s.printService;
            prefs.setPrintConfiguration(chosen ? chosen->configurationText() : QString());
            prefs.setPrintingAgentId(chosen && !chosen->newAgentId.trimmed().isEmpty() ? chosen->newAgentId
                                                                                       : QString());
        }
        s.printService.reset();
        emitState(s);
        // The message reports the writes, so it waits for the last of them.
        co_await SessionManager::instance().setControlScan(s.value(Keys::controlScan));
        written = true;
    } catch (...) {
        logFailure(QStringLiteral("Error saving device settings: "));
    }
    // Checked after success and failure alike, before state() touches the holder.
    if (!self)
        co_return;
    DeviceSettingsState next = state();
    next.saving = false;
    // A failed save only ends the saving state: no message, no navigation, and the form stays open
    // for another try.
    if (!written) {
        emitState(next);
        co_return;
    }
    if (next.fromLogin) {
        const ModuleName module = next.module;
        emitState(next);
        Utils::showSnackBar(kSaved);
        // A workstation set up as no station has no home: it chooses one. The form (and this
        // state holder with it) goes away with the navigation.
        Utils::navigatorKey().navigate(
            {Utils::homeRouteOf(module).value_or(Routes::selectModule), RouteRequest::Mode::replace, {}});
        co_return;
    }
    Utils::showSnackBar(kSaved);
    // The saved values become the comparison base, which hides the button until the next change.
    try {
        loadStoredValues(next);
    } catch (...) {
        // The writes have succeeded by now, so the state is still emitted; without that the form
        // would stay in its saving state.
        logFailure(QStringLiteral("Error reloading device settings: "));
    }
    emitState(next);
}
