#pragma once

// The verification work area's states: nothing loaded yet (or a reload under way), or the open
// case with everything edited on it.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/VerificationModels.h"

#include <QList>
#include <optional>
#include <variant>

struct VerificationAreaInitial {
    bool operator==(const VerificationAreaInitial&) const = default;
};

struct VerificationAreaLoaded {
    std::optional<QList<VerificationJarInformation>> jars;
    std::optional<VerificationJarInformation> currentJar;
    std::optional<CaseInfoModelVM> caseInfo;
    bool isVerificationAreaEdited = false;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
    bool disableMandatoryVerification = false;
    std::optional<int> currentJarIndex;
    std::optional<bool> scrollJarList; // absent counts as true
    bool isFromHomeView = false;
    bool hideSiteNotSubmitted = false;

    // Fields a copy changes; a copy cannot set a field back to nothing. scrollJarList not given
    // gives true.
    struct Changes {
        std::optional<QList<VerificationJarInformation>> jars;
        std::optional<VerificationJarInformation> currentJar;
        std::optional<CaseInfoModelVM> caseInfo;
        std::optional<bool> isVerificationAreaEdited;
        std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
        std::optional<bool> disableMandatoryVerification;
        std::optional<int> currentJarIndex;
        std::optional<bool> scrollJarList;
        std::optional<bool> isFromHomeView;
        std::optional<bool> hideSiteNotSubmitted;
    };
    VerificationAreaLoaded copyWith(const Changes& c) const
    {
        VerificationAreaLoaded n = *this;
        if (c.jars)
            n.jars = c.jars;
        if (c.currentJar)
            n.currentJar = c.currentJar;
        if (c.caseInfo)
            n.caseInfo = c.caseInfo;
        n.isVerificationAreaEdited = c.isVerificationAreaEdited.value_or(isVerificationAreaEdited);
        if (c.accountCaseTypeConfig)
            n.accountCaseTypeConfig = c.accountCaseTypeConfig;
        n.disableMandatoryVerification =
            c.disableMandatoryVerification.value_or(disableMandatoryVerification);
        if (c.currentJarIndex)
            n.currentJarIndex = c.currentJarIndex;
        n.scrollJarList = c.scrollJarList.value_or(true);
        n.isFromHomeView = c.isFromHomeView.value_or(isFromHomeView);
        n.hideSiteNotSubmitted = c.hideSiteNotSubmitted.value_or(hideSiteNotSubmitted);
        return n;
    }

    // The configuration takes no part.
    bool operator==(const VerificationAreaLoaded& o) const
    {
        return jars == o.jars && currentJar == o.currentJar && caseInfo == o.caseInfo &&
               isVerificationAreaEdited == o.isVerificationAreaEdited &&
               disableMandatoryVerification == o.disableMandatoryVerification &&
               currentJarIndex == o.currentJarIndex && scrollJarList == o.scrollJarList &&
               isFromHomeView == o.isFromHomeView && hideSiteNotSubmitted == o.hideSiteNotSubmitted;
    }
};

using VerificationAreaState = std::variant<VerificationAreaInitial, VerificationAreaLoaded>;
