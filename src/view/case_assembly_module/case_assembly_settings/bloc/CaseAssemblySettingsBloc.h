#pragma once

// The case-assembly station's general settings: the pathologists' colour pairs and the reading
// locations left out of package creation. Additions and edits stay local (unsaved) until a save;
// a saved entry's delete is posted at once, alone.

#include "data/models/OrderedJson.h"
#include "data/models/PathologistModels.h"
#include "utils/Bloc.h"

#include <QList>
#include <array>
#include <functional>
#include <optional>
#include <variant>

class CaseassemblyHomeRepo;
class CaseassemblyPachagesRepo;

enum class CaseAssemblySettingsApiType { pathologists, locations };

struct FetchGeneralSettings {
    bool isRefresh = false;
    // On the reload after a save: what it sent, saved now unless edited again since.
    QList<AssemblyPathPayload> savedPaths;
    QList<AssemblyLocationPayload> savedLocations;
};
struct FetchGeneralSettingDialogList {
    CaseAssemblySettingsApiType apiType = CaseAssemblySettingsApiType::pathologists;
    QString searchString;
};
struct SelectPathologistEvent {
    AssemblyPathPayload pathologist;
    bool isEdit = false;
};
struct SelectReadingLocationEvent {
    AssemblyLocationPayload location;
};
struct DeletePathologistEvent {
    AssemblyPathPayload pathologist;
};
struct DeleteReadingLocationEvent {
    AssemblyLocationPayload location;
};
struct SaveGeneralSettings {};
using CaseAssemblySettingsEvent =
    std::variant<FetchGeneralSettings, FetchGeneralSettingDialogList, SelectPathologistEvent,
                 SelectReadingLocationEvent, DeletePathologistEvent, DeleteReadingLocationEvent,
                 SaveGeneralSettings>;

struct CaseAssemblySettingsState {
    bool isLoading = false;
    bool isSaveLoading = false;
    QList<CaseAssemblyPathModel> pathologistList;
    QList<ReadingLocationModel> readingLocationList;
    QList<AssemblyPathPayload> selectedPathologists;
    QList<AssemblyLocationPayload> selectedReadingLocations;
    std::optional<QString> errorMsg;
    bool filterDialogLoader = false;
    std::optional<GeneralSettingsModel> generalSettings;

    // True while either selected list holds an entry not saved yet ("Save" versus "Back").
    bool hasUnsaved() const;
    // The last load's entry of this pathologist: an edited card still has a saved entry to delete.
    std::optional<AssemblyPathPayload> savedPathologist(qint64 userId) const;
    bool operator==(const CaseAssemblySettingsState& o) const;
};

class CaseAssemblySettingsBloc
    : public Bloc<CaseAssemblySettingsBloc, CaseAssemblySettingsState, CaseAssemblySettingsEvent> {
    Q_OBJECT
public:
    CaseAssemblySettingsBloc(CaseassemblyHomeRepo& home, CaseassemblyPachagesRepo& packages,
                             QObject* parent = nullptr);

    // The chosen laboratory's organisation id as text; "" when none is stored or readable.
    static QString getLabOrgID();

    QCoro::Task<> on(FetchGeneralSettings event);
    QCoro::Task<> on(FetchGeneralSettingDialogList event);
    void on(SelectPathologistEvent event);
    void on(SelectReadingLocationEvent event);
    QCoro::Task<> on(DeletePathologistEvent event);
    QCoro::Task<> on(DeleteReadingLocationEvent event);
    QCoro::Task<> on(SaveGeneralSettings event);

private:
    void update(const std::function<void(CaseAssemblySettingsState&)>& change);

    enum class Deletion { saved, refused, failed };
    // Posts one saved entry's deletion under `listKey` at once and says so on the snack bar (the
    // refused and failed texts are the caller's); without a signed-in user nothing is sent.
    QCoro::Task<Deletion> postDeletion(QString listKey, OrderedJson entries);

    // Saves and deletions still out: Save stays hidden until the last of them has answered, so a
    // delete that ends during a save cannot bring it back for a second press.
    void writeStarted();
    void writeEnded(const std::function<void(CaseAssemblySettingsState&)>& change = {});

    CaseassemblyHomeRepo& m_home;
    CaseassemblyPachagesRepo& m_packages;
    int m_writesOut = 0;
    // The newest search of each list (pathologists, locations) and whether it is still out:
    // an older search's reply is not shown, and the field waits until the newest has answered.
    std::array<LoadGeneration, 2> m_searches;
    std::array<bool, 2> m_searchOut{};
};
