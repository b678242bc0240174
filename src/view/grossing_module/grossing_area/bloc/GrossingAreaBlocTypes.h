#pragma once

// The grossing form's state holder as the grossing station sees it: its loaded state (the fields
// the station reads), the events the station adds and the hooks its save flow calls on the screen.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/GrossTemplatesModel.h"
#include "data/models/GrossingDetailsSaveModel.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/models/SpecimenInfoModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct GrossingLoaded;

// The form's loaded state: only the fields the grossing station reads.
struct GrossingAreaLoadedState {
    QList<CaseMaterialInfoModel> materialInfo; // form order; removed cassettes stay as "deleted"
    std::optional<bool> isGrossingAreaEdited;
    bool siteNotSubmitted = false;
    bool disableActionOnGrossingView = false;
    std::optional<QString> fragmentCount;
    // One text per fragment row; absent lists stand for fields the form has not built.
    std::optional<QStringList> textControllersLength;
    std::optional<QStringList> textControllersBreadth;
    std::optional<QStringList> textControllersHeight;
    std::optional<QString> color;
    std::optional<QString> fixative;
    std::optional<QString> cores;
    std::optional<QString> volume;
    std::optional<QString> clarity;
    std::optional<QString> conatinerAnatomic;
    std::optional<QString> pieces;
    std::optional<QString> proStateTextControllersLength; // prostate case types only
    QString cassetCount;
    QList<GrossTemplatesModel> grossTemplates;
    QString selectedGrossingTemplateId;
    QString selectedGrossingTemplate; // the editor's first text
    // The description as it stands (HTML and plain text); reset only when another jar opens.
    QString grossDescriptionHTML;
    QString grossDescriptionText;
    // A chosen or default template's HTML that the editor page has not cleaned yet. Until it has,
    // the description holds its plain text only: template markup is never saved.
    QString grossDescriptionToClean;
    std::optional<bool> margin;
    std::optional<QList<OrganizationCommentsModel>> caseCommentsTemplateModel;
    bool loadGrossDescription = true;
    QStringList mandetKeys;
    bool operator==(const GrossingAreaLoadedState&) const = default;
};

// GrossAreaDataEvent: given fields replace the form's, absent ones keep theirs.
struct GrossAreaDataEvent {
    std::optional<QString> selectedGrossingTemplateId;
    std::optional<QString> selectedGrossingTemplate;
    std::optional<QList<CaseMaterialInfoModel>> materialInfo;
    std::optional<bool> isGrossingAreaEdited;
    std::optional<bool> loadGrossDescription;
    std::optional<QString> cassetCount;
    std::optional<QStringList> textControllersLength;
    std::optional<QStringList> textControllersBreadth;
    std::optional<QStringList> textControllersHeight;
    std::optional<QString> color;
    std::optional<QString> fixative;
    std::optional<bool> siteNotSubmitted;
    std::optional<QString> fragmentCount;
    std::optional<QString> volume;
    std::optional<QString> clarity;
    std::optional<QString> cores;
    std::optional<QString> proStateTextControllersLength;
    std::optional<QString> containerAnatomic;
    std::optional<bool> margin;
    std::optional<QString> pieces;
    std::optional<QString> grossDescriptionHTML;
    std::optional<QString> grossDescriptionText;
    std::optional<QString> grossDescriptionToClean;
};

// SaveGrossingDetailsEvent: a save, a finish, or (with checkForJar, the scanned label) the save
// of the open jar and the move to another.
struct SaveGrossingDetailsEvent {
    GrossingDetailsSaveModel request;
    bool isAutoSave = false;
    bool isFinish = false;
    JarDetailsModel jar;
    bool reloadBlocOnSave = false;
    std::optional<QString> checkForJar;
    std::optional<bool> isAllCassetsVerified;
    bool validationOnTouchGrossAttributes = false;
    QString jsonConfig;
    bool checkConnectivity = true;
    bool caseFromQuorvexAndCassetteVerified = false;
    std::optional<bool> loadGrossDescription;
    // Whether the grossing screen that sent the event is still on screen; unset counts as shown.
    std::function<bool()> contextShown;
};

// What the save flow needs of the widgets: the grossing screen installs these while it is open.
struct GrossingAreaScreenHooks {
    // Closes the grossing screen (the top route).
    std::function<void()> closeScreen;
    // Opens the jar picker over the grossing screen.
    std::function<void(const QList<JarDetailsModel>& jars, const AccountCaseTypeConfig& config,
                       const GrossingDetailsSaveModel& payload, bool isFinish,
                       const QString& currentJarLabel)>
        openJarPicker;
    // Asks the previous-state question; the override reason, or nothing when not overridden.
    std::function<QCoro::Task<std::optional<QString>>(JarDetailsModel jar)> overridePreviousState;
    // The values of a configured field on the grossing screen (getAttributeDataFromKey).
    std::function<QStringList(const QString& key)> attributeData;
};

class GrossingAreaBloc;
// The name the composition registers the grossing form under.
using GrossingAreaBlocSeam = GrossingAreaBloc;
