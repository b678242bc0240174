#pragma once

#include "data/models/AuditSupplementModels.h"
#include "data/models/CaseInfoModel.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/SpecimenInfoModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

struct GrossingInitial {
    bool operator==(const GrossingInitial&) const = default;
};
struct GrossingLoading {
    bool operator==(const GrossingLoading&) const = default;
};
struct GrossingError {
    static inline const QString kLoadFailed = QStringLiteral("Failed to load grossing details!");
    static inline const QString kTagsFailed = QStringLiteral("Failed to load organization tags details!");
    QString message;
    bool operator==(const GrossingError&) const = default;
};

// The open jar of the grossing screen.
struct GrossingLoaded {
    int currentIndex = 0; // the screen's panel, 0 to 6
    CaseInfoModel caseInformation;
    SpecimenInfoModel specimenInfo;
    QList<CaseSupplementalsModel> grossingImages;
    QStringList grossingImagesCategories;
    QList<CaseMaterialInfoModel> materialInfo;
    bool validationOnTouchGrossAttributes = false;
    QList<CaseSupplementalsModel> audioFiles;
    JarDetailsModel jarDetails;
    bool enableAudioRecording = false;
    bool isCaseSupplementLoading = false;
    bool lastUploadFailed = false; // the last supplement upload got no list back
    // The flag above is shared by photos and recordings; these tell each upload's own end: the
    // files on their way up, and the file of the upload that ended last (lastUploadFailed is its
    // outcome).
    QStringList uploadingFiles;
    QString lastEndedUpload;
    bool autoFinishGrossing = false; // read when a new loaded state is built, kept by copies
    QString currentAudioFilePath;
    bool dontOpenCassetteDetails = false;
    bool disableMandatoryVerification = false;
    std::optional<bool> hideSiteNotSubmitted;
    bool disableMandatoryJarVerification = false;
    bool shorttoLongDimensionsFormat = false;

    // Material records compare by identity only; the state compares their print marks too, so a
    // print that marks a cassette is a new state.
    bool operator==(const GrossingLoaded& other) const;
};

using GrossingState = std::variant<GrossingInitial, GrossingLoading, GrossingError, GrossingLoaded>;
