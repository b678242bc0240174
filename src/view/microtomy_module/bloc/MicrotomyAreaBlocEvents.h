/*
 * Carries the requests that the microtomy holder acts on, as plain value structs gathered in one
 * variant. The holder has an `on` overload for each alternative, so a new request needs its
 * struct, its place in the variant and its handler. Handlers that return a task may finish later
 * than the call, so an event owns its lists and strings by value. The one shared piece is the
 * completer of a save.
 */
#pragma once

#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "utils/OneShot.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

// A scan or typed text to open. `from` is the save kind for the open cassette: empty from the
// home, "finish" from a slide scan on the case screen. The picker opens on the navigator.
struct GetJarDetailsEventMicrotomy {
    QString scanData;
    bool isFromMicrotomyArea = false;
    QString from;
};

struct CurrentCassetteEvent {
    MicrotomyCassetteInfoModel cassette;
};

// Reloads after an edit fill this by position, cassette first and then false, so the order of the
// two fields matters.
struct GetMicrotomyDetailsEvent {
    MicrotomyCassetteInfoModel cassette;
    bool isResetAreaView = false;
};

// A sender that gives just the scan gets the "finish" save kind, the same one a slide scan on the
// case screen carries.
struct SlideVerificationEvent {
    QString scanData;
    QString from = QStringLiteral("finish");
};

// Copies of this event share one completer, so whoever waits on it gets the result whichever copy
// is handled. It is null by default, which means nobody waits.
struct SaveMicrotomyAreaEven {
    MicrotomyCassetteInfoModel cassette;
    QString from;
    QString delimiter;
    QList<SlideModel> slides;
    bool popOnSave = false;
    bool isAutoSave = false;
    bool showLoader = false;
    std::optional<QString> previousStateReason;
    std::optional<MicrotomyCassetteInfoModel> scannedCassette;
    std::shared_ptr<OneShot> completer; // true saved, false not
};

struct MicrotomyAreaDataEvent {
    bool isEdited = false;
};

struct HilightSlide {
    bool hilighteSlide = false;
    QStringList slideLabelsToBeFocused;
    int slideIndexToBeScrolled = 0;
};

struct CleareVerifiedSlides {};

// With isAdd left false this asks for an edit of the slide named by slideMaterialId.
struct AddOrEditSlidesEvent {
    MicrotomyCassetteInfoModel cassette;
    qint64 slideMaterialId = 0;
    QString slideComments;
    QString levelInfo;
    QString slideLocation;
    QString commentId;
    QString materialData;
    QString procedureId;
    QString testId;
    qint64 caseProcedureId = 0;
    bool isAdd = false;
};

// An unset swapSlide is a valid value of this event and has to be checked before it is read.
struct SwapSlideEvent {
    MicrotomyCassetteInfoModel cassette;
    qint64 slideMaterialId = 0;
    QString slideComments;
    QString levelInfo;
    QString slideLocation;
    QString commentId;
    QString materialData;
    QString procedureId;
    QString testId;
    qint64 caseProcedureId = 0;
    std::optional<SlideModel> swapSlide;
};

struct ReplaceSlidesEvent {
    MicrotomyCassetteInfoModel cassette;
    qint64 slideMaterialId = 0;
    qint64 caseProcedureId = 0;
};

struct CancelSlideEvent {
    SlideModel slide;
    MicrotomyCassetteInfoModel cassette;
    QString cancelledReason;
};

struct GetAdditionalStainsEvent {
    QString caseType;
    qint64 labAccountId = 0;
};

struct AddOrEditStainEvent {
    StainsModel stain;
    bool isFromEdit = false;
    bool isFromAdd = false;
    bool isFromRemove = false;
    bool isStainEdit = false;
};

struct EditCassetteFromStainEvent {
    StainsModel stain;
    QStringList selectedCassette;
};

// An unset list and an empty one are different here: the first carries no list, the second a list
// without stains.
struct CurrentListOfStainsEvent {
    std::optional<QList<StainsModel>> stains;
    bool isReset = false;
};

// The ids and case texts match parameters of mapToAddAdditionalStains. That function also needs
// the cassette sequence, the specimen id and the specimen sequence, which this event does not
// carry.
struct SaveStainsEvent {
    bool isEdit = false;
    QList<StainsModel> stains;
    std::optional<QString> workStationId;
    qint64 caseId = 0;
    qint64 userId = 0;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString siteDisplayName;
    QString caseType;
    QString caseStatus;
    QString accessionNumber;
    qint64 cassetteMaterialId = 0;
};

struct CancelStainsEvent {
    qint64 caseProcedureId = 0;
    qint64 cassetteMaterialId = 0;
    qint64 testId = 0;
    qint64 specimenSequence = 0;
    QString reason;
};

struct PrintSlidesEvent {
    QList<SlideModel> slides;
    bool isSingleSlide = false;
};

using MicrotomyAreaEvent =
    std::variant<GetJarDetailsEventMicrotomy, CurrentCassetteEvent, GetMicrotomyDetailsEvent,
                 SlideVerificationEvent, SaveMicrotomyAreaEven, MicrotomyAreaDataEvent, HilightSlide,
                 CleareVerifiedSlides, AddOrEditSlidesEvent, SwapSlideEvent, ReplaceSlidesEvent,
                 CancelSlideEvent, GetAdditionalStainsEvent, AddOrEditStainEvent, EditCassetteFromStainEvent,
                 CurrentListOfStainsEvent, SaveStainsEvent, CancelStainsEvent, PrintSlidesEvent>;
