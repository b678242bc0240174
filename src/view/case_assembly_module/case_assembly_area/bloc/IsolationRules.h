#pragma once

// Text and layout rules of the isolate dialog and the validation card, kept free of widgets so
// they can be checked on their own.

#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/Specimen.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace isolation {

struct ReasonEdit {
    QString text;
    int cursor = 0;
};

// A template chip selected: its description goes in at the selection (or the end when the
// selection is invalid), after ", " unless the text before already ends a clause.
ReasonEdit insertTemplate(const QString& text, int selectionStart, int selectionEnd,
                          const QString& description);

// A template chip deselected: its description leaves the text together with the comma that tied
// it to a neighbour. Matched literally, never as a pattern.
QString removeTemplate(const QString& text, const QString& description);

struct SlideRow {
    QString badge; // prefix, cassette sequence, "-", slide sequence
    QString name;
    qint64 slideMaterialId = 0;
};

struct GroupCard {
    QString name;
    QString prefix;
    bool shown = true; // bulk: a group without a verified slide keeps its letter but shows nothing
    QList<SlideRow> rows;
};

using SlideGroups = QList<QPair<QString, QList<CassetteInformation>>>;

// The slide groups of a case: one per specimen in order, its site name and its cassettes.
SlideGroups slideGroups(const CaseModel& caseModel);

// The cards of the slide list, in group order. An empty result means the placeholder text.
QList<GroupCard> groupCards(const SlideGroups& groups, bool bulk,
                            const QSet<qint64>& bulkVerifiedMaterialIds = {});

QString slideName(const SlideInformation& slide);

// "Unassign and Isolate" is offered only with both ids of the current assignment.
inline bool canUnassign(qint64 pathAccountId, qint64 pathologistId)
{
    return pathAccountId != 0 && pathologistId != 0;
}

} // namespace isolation

namespace validation_card {

// "acc;A;1;3" gives "A1-3"; fewer than four parts leave the label unchanged.
QString convertLabel(const QString& label);

// The messages of a verdict, numbered from 1 ("1. text"), type compared without letter case.
QStringList messages(const ValidationResultModal& result);

enum class CardAction { assign, remove, isolate, ignore, override };

struct ActionButton {
    CardAction action;
    QString text;
};

// The action buttons in order; unknown names take no room.
QList<ActionButton> actions(const ValidationResultModal& result);

} // namespace validation_card
