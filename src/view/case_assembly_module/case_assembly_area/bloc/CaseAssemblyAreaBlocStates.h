#pragma once

// The states of the case-assembly working pane.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"

#include <QString>
#include <optional>
#include <variant>

struct CaseAssemblyAreaInitial {
    bool operator==(const CaseAssemblyAreaInitial&) const = default;
};

struct CaseAssemblyAreaLoaded {
    CaseModel caseModel;
    std::optional<AccountCaseTypeConfig> accountCaseTypeConfig;
    QString verifiedSlideLabelId; // empty: none
    QList<ValidationResultModal> validationResults;
    bool isCaseAssemblyAreaEdited = false;
    bool popCaseAssemblyArea = false;

    bool operator==(const CaseAssemblyAreaLoaded& other) const;
};

struct CaseAssemblyAreaError {
    static inline const QString kMessage = QStringLiteral("Failed to load slide details!");
    QString message = kMessage;
    bool operator==(const CaseAssemblyAreaError&) const = default;
};

using CaseAssemblyAreaState =
    std::variant<CaseAssemblyAreaInitial, CaseAssemblyAreaLoaded, CaseAssemblyAreaError>;

namespace caseassembly {

// Two cases are the same value: the records of the tree are compared as the tree compares them
// (a changed slide is a new record), the case's own editable fields by value.
bool sameCase(const CaseModel& a, const CaseModel& b);
bool sameFindings(const QList<ValidationResultModal>& a, const QList<ValidationResultModal>& b);

// A finding waiting for its override: a rule named "override" in any letter case.
bool hasPendingOverride(const ValidationResultModal& finding);
bool hasRuleNamed(const ValidationResultModal& finding, const QString& lowerName);

} // namespace caseassembly
