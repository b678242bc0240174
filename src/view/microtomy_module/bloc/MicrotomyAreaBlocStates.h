/*
 * Describes what the screens can be given: nothing loaded yet, a failed load, or an open cassette
 * with its edits. The variant starts as MicrotomyAreaInitial because that is its first
 * alternative. The holder's loaded() gives a null pointer for the other two, so callers test it
 * before reading. New loaded states start from copy(), are changed and then emitted whole.
 */
#pragma once

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

struct MicrotomyAreaInitial {
    bool operator==(const MicrotomyAreaInitial&) const = default;
};

struct MicrotomyError {
    static inline const QString kMessage = QStringLiteral("Failed to load mictotomy details!");
    QString message = kMessage;
    MicrotomyCassetteInfoModel cassette;
    // Errors with the same text on different cassettes are unequal, since the cassette is compared
    // too.
    bool operator==(const MicrotomyError&) const = default;
};

// The open cassette and everything edited on it.
struct MicrotomyAreaLoaded {
    MicrotomyCassetteInfoModel currentJar;
    bool isMicrotomyAreaEdited = false;
    std::optional<MicrotomyCaseInfo> microtomyCaseInfo;
    std::optional<QList<StainsModel>> stains;
    QList<SlideModel> slides;
    bool disableMandatoryVerification = false;
    bool enableUnstainedReverification = false;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
    std::optional<QList<OrganizationCommentsModel>> slideComments;
    std::optional<QList<AdditionalTestModel>> additionalStains;
    bool shorttoLongDimensionsFormat = false;
    QList<SlideModel> newlyVerifiedSlides;
    std::optional<StainsModel> currentStainForEdit;
    std::optional<QStringList> selectedCassette;
    std::optional<QList<StainsModel>> currentStainsList;
    std::optional<QList<StainsModel>> newlyAddedStainsList;
    bool isStainEdit = false;
    bool isResetAreaView = false;
    bool hilighteSlide = false;
    std::optional<QStringList> slideLabelsToBeFocused;
    std::optional<int> slideIndexToBeScrolled;

    // The start of every copy: all fields kept except the highlight, which only the highlight
    // event turns on.
    MicrotomyAreaLoaded copy() const
    {
        // The labels to focus and the scroll index stay in the copy and just the flag is lowered,
        // so those two count only while hilighteSlide is true.
        MicrotomyAreaLoaded next = *this;
        next.hilighteSlide = false;
        return next;
    }

    // A field added above joins the comparison by itself, but its type must have an equality
    // operator or this one is deleted.
    bool operator==(const MicrotomyAreaLoaded&) const = default;
};

using MicrotomyAreaState = std::variant<MicrotomyAreaInitial, MicrotomyError, MicrotomyAreaLoaded>;
