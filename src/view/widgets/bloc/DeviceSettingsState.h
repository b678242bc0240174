#pragma once

// What the device settings form shows, as values: the rows laid out from the organisation's
// device-setting configuration, the field texts, the choices made and the stored values they
// are compared with. The form's rules (what is shown, when Save or Finish is offered) are
// methods here, so they are tested without widgets.

#include "data/models/ModuleName.h"
#include "data/models/PrintingServices.h"
#include "data/models/UserModel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace DeviceSettingKeys {
inline const QString workstation = QStringLiteral("workstationid");
inline const QString controlScan = QStringLiteral("controlscanid");
inline const QString laboratory = QStringLiteral("laboratory");
inline const QString printer = QStringLiteral("printurls");
} // namespace DeviceSettingKeys

// One field of a row.
struct DeviceSettingsCell {
    enum class Kind { text, laboratory, printer, checkBox };
    Kind kind = Kind::text;
    QString key; // trimmed, lower case
    QString heading;
    QString hint;

    bool required() const;
    bool readOnly() const { return kind == Kind::text && key == DeviceSettingKeys::controlScan; }
    bool operator==(const DeviceSettingsCell&) const = default;
};

// One row of fields; a row holding the printer goes to the printer card.
struct DeviceSettingsRow {
    QList<DeviceSettingsCell> cells;
    bool printer = false;
    bool operator==(const DeviceSettingsRow&) const = default;
};

struct DeviceSettingsState {
    ModuleName module = ModuleName::none;
    bool fromLogin = true;

    QList<DeviceSettingsRow> rows;
    bool unreadable = false; // "Unable to Load Device Settings." follows the rows

    QMap<QString, QString> values; // the field texts by key (fields that exist only)
    bool magazine = false;
    std::optional<UserLocationModel> laboratory;  // the laboratory chosen or stored
    std::optional<PrintingServices> printService; // the print service chosen since the last save

    // What the form compares with: the stored values of this station.
    QString storedWorkstationId;
    QString storedPrintConfiguration;
    QString storedLaboratoryName;
    bool storedMagazine = false;

    QList<UserLocationModel> laboratories; // the user's, offered by the laboratory picker
    QList<PrintingServices> printServices; // offered by the printer picker
    bool severalStations = false;
    bool saving = false;

    bool hasField(const QString& key) const;
    // The text of a field; "" when the form has no such field.
    QString value(const QString& key) const;
    DeviceSettingsCell::Kind kindOf(const QString& key) const;

    QString title() const;
    QString buttonText() const;
    // Rows of the main card (the placeholder counts as one) and of the printer card.
    int mainRowCount() const;
    int printerRowCount() const;
    // Nothing to lay out yet: the loading picture stays.
    bool isLoading() const { return mainRowCount() == 0 && printerRowCount() == 0; }
    // Inside a station home, Back leads to the home's scan page; as a full page, to station
    // selection when there is another station to pick.
    bool showBack() const { return !fromLogin || severalStations; }
    bool showClearPrinter() const { return !value(DeviceSettingKeys::printer).isEmpty(); }
    // Whether Save (or Finish) is offered: a workstation id (and a laboratory where the station
    // needs one) and something changed from the stored values.
    bool showSaveOrFinishButton() const;
    // Inside a station home Save stays in its place and is enabled only when it is offered.
    bool showSaveButton() const { return !fromLogin || showSaveOrFinishButton(); }
    // The printer field differs from the stored print configuration: saving writes the print keys.
    bool printerChanged() const;

    bool operator==(const DeviceSettingsState&) const = default;
};
