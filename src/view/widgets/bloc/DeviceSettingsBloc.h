#pragma once

// The device settings form's state holder: reads the organisation's device-setting
// configuration and the stored preferences into the form's state, applies the technician's
// edits and saves them to the preferences and the session store. It lives with its form, so
// its handlers check that it still exists after every wait.

#include "utils/Bloc.h"
#include "view/widgets/bloc/DeviceSettingsState.h"

#include <QJsonObject>
#include <QJsonValue>
#include <variant>

class WorkstationConfigSource;

// The form is shown: read the configuration, the user and the stored values.
struct OpenDeviceSettings {};
// A field's text changed (typed, or a picker's search text).
struct EditDeviceSetting {
    QString key;
    QString text;
};
struct ChooseLaboratory {
    UserLocationModel laboratory;
};
struct ChoosePrintService {
    PrintingServices service;
};
struct ClearPrintService {};
struct ToggleMagazine {};
// Save or Finish pressed.
struct SaveDeviceSettings {};
// Back pressed: station selection instead.
struct ChooseAnotherStation {};

using DeviceSettingsEvent =
    std::variant<OpenDeviceSettings, EditDeviceSetting, ChooseLaboratory, ChoosePrintService,
                 ClearPrintService, ToggleMagazine, SaveDeviceSettings, ChooseAnotherStation>;

class DeviceSettingsBloc : public Bloc<DeviceSettingsBloc, DeviceSettingsState, DeviceSettingsEvent> {
public:
    static inline const QString kSaved = QStringLiteral("Data saved successfully");

    DeviceSettingsBloc(ModuleName module, bool fromLogin, WorkstationConfigSource& source,
                       QObject* parent = nullptr);

    // The form's heading ("Grossing Settings") and the member of the configuration it reads.
    static QString stationTitle(ModuleName module);
    static QString stationMember(ModuleName module);

    // The rows of the station's member of the configuration, appended one by one as they are
    // read; throws JsonReadError at the first broken entry, leaving the rows read before it.
    // A laboratory picker needs a signed-in user.
    static void readRows(const QJsonValue& member, bool hasUser, QList<DeviceSettingsRow>& rows);
    // The "value" of the last control-scan field of the station's member.
    static QString controlScanId(const QJsonValue& member);

    QCoro::Task<> on(OpenDeviceSettings event);
    void on(EditDeviceSetting event);
    void on(ChooseLaboratory event);
    void on(ChoosePrintService event);
    void on(ClearPrintService event);
    void on(ToggleMagazine event);
    QCoro::Task<> on(SaveDeviceSettings event);
    void on(ChooseAnotherStation event);

private:
    // The stored values of this station become the form's values and comparison base.
    void loadStoredValues(DeviceSettingsState& s) const;
    // Receiving and case assembly: a user with one laboratory gets it at once, and it is stored.
    static void pickOnlyLaboratory(DeviceSettingsState& s);

    WorkstationConfigSource& m_source;
    QJsonObject m_config;
};
