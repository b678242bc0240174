#pragma once

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/JarDetailsModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

// Load (or reload) a jar, optionally followed by a cassette print.
struct GetGrossingDetails {
    qint64 caseId = 0;
    qint64 labOrgId = 0;
    qint64 labAccountId = 0;
    qint64 sequence = 0;
    JarDetailsModel jarDetails;
    QString caseType;
    QString caseStatus;
    bool showLoading = false;
    bool isPrint = false;
    QString sequenceLabel;
    int cassetteIndex = 0;
    std::function<void()> onPrinted;
    QList<CaseMaterialInfoModel> cassettesToPrint;
    bool isfromPrintPopup = false;
    QList<CaseMaterialInfoModel> materialInfo;
    std::optional<QStringList> hooperList;

    // A plain load of a jar.
    static GetGrossingDetails forJar(const JarDetailsModel& jar, bool showLoading)
    {
        GetGrossingDetails e;
        e.caseId = jar.caseId;
        e.labOrgId = jar.labOrgId;
        e.labAccountId = jar.labAccountId;
        e.sequence = jar.sequence;
        e.jarDetails = jar;
        e.caseType = jar.caseType;
        e.caseStatus = jar.caseStatus;
        e.showLoading = showLoading;
        return e;
    }
};

struct ChangeNavBarItemEvent {
    int index = 0;
};

// The grossing station's image and audio events; the documents panel and the receiving popup
// have namesakes of their own.
namespace grossing {
struct SaveCaseSupplementEvent {
    qint64 caseId = 0;
    QString subCategory;
    QString filePath;
    QString caseStatus;
    QString attachmentName;
    bool isAudio = false;
    bool isImage = false;
    qint64 sequence = 0;
    bool showUploadIndicator = false;
    bool closeDialog = false;
    bool keepOverlay = false;
};
struct DeleteCaseSupplementEvent {
    qint64 caseId = 0;
    QString attachmentName;
    QString fileId;
    QString category;
    bool isAudio = false;
    bool isImage = false;
    qint64 sequence = 0;
};
struct ViewAttachmentEvent {
    QString attachmentName;
    QString fileId;
    QString filePath;
    QString basePath;
    bool isAudio = false;
};
} // namespace grossing

struct GetGrossingImagesCategoriesEvent {};
struct RefreshVerifiedCassettesCount {};
struct ClearGrossingBlocValues {};
struct ClearAudioFilePathEvent {};

using GrossingEvent =
    std::variant<GetGrossingDetails, ChangeNavBarItemEvent, grossing::SaveCaseSupplementEvent,
                 grossing::DeleteCaseSupplementEvent, GetGrossingImagesCategoriesEvent,
                 grossing::ViewAttachmentEvent, RefreshVerifiedCassettesCount, ClearGrossingBlocValues,
                 ClearAudioFilePathEvent>;
