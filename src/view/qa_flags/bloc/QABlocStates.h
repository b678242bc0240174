#pragma once

#include "data/models/QAModels.h"
#include "view/qa_flags/bloc/QABlocEvents.h"

#include <QList>
#include <QString>
#include <variant>

struct QAInitial {
    bool operator==(const QAInitial&) const = default;
};
struct QALoadingState {
    bool operator==(const QALoadingState&) const = default;
};
struct QAErrorState {
    QString message;
    bool operator==(const QAErrorState&) const = default;
};

struct QALoadedState {
    QList<QualityAttributeCategory> masterQualityAttributes;   // the whole checklist
    QList<QualityAttributeCategory> fillteredQualityAttribute; // what the panel shows
    QList<QualityAttributeItem> initialQAitems;                // the baseline changes are measured against
    QList<QualityAttributeItem> changedQAitems;                // one per attribute, in order of first change
    QAFilterEnum fillterValue = QAFilterEnum::all;
    bool isSearch = false;
    bool isLengthSame = false; // the selected-only view holds every attribute
    QString panelType;
    QString othersText;
    bool isQAEdited = false; // unsaved edits: leaving must offer a save
    qint64 caseId = 0;       // the case the panel was loaded for

    // Every field counts, so a change of filter, search mark or case always reaches the screens.
    bool operator==(const QALoadedState&) const = default;
};

using QAState = std::variant<QAInitial, QALoadingState, QAErrorState, QALoadedState>;
