#pragma once

// The checklist rules of the QA and flags panel: which definitions a station shows, how they
// group into categories, and how one edit changes an entry.

#include "data/models/QAModels.h"

#include <QList>
#include <QString>

namespace qa {

inline const QString kQaPanel = QStringLiteral("qa");
inline const QString kFlagsPanel = QStringLiteral("flags");

// A category named "others" (any letter case) holds free-text entries.
bool isOthersCategory(const QString& category);

// Whether a definition's station column admits it at the station (the lower-cased station
// name); stations without a column of their own admit everything.
bool passesStation(const QAMasterDatamodel& definition, const QString& station, bool blankAllowed);

struct Checklist {
    QList<QualityAttributeItem> allItems; // every chosen definition, shown or not
    QList<QualityAttributeCategory> categories;
    QString othersText;
};

// The checklist of a panel from the definitions (in reply order) and the case's saved values.
Checklist buildChecklist(const QList<QAMasterDatamodel>& definitions, const QList<QAModel>& saved,
                         const QString& panelType, const QString& station);

// Puts each item into the categories in place of the entry with its attribute id.
QList<QualityAttributeCategory> withItems(QList<QualityAttributeCategory> categories,
                                          const QList<QualityAttributeItem>& items);
// Replaces or appends the item in the changed list, keyed by attribute id.
QList<QualityAttributeItem> withChange(QList<QualityAttributeItem> changed, const QualityAttributeItem& item);

const QualityAttributeItem* findItem(const QList<QualityAttributeCategory>& categories, qint64 attributeId);
bool anySelected(const QList<QualityAttributeCategory>& categories);

// The categories holding items whose name contains the text (ignoring case), those items only.
QList<QualityAttributeCategory> searched(const QList<QualityAttributeCategory>& master, const QString& text);
// The categories holding ticked items, those items only.
QList<QualityAttributeCategory> selectedOnly(const QList<QualityAttributeCategory>& master);

// The edited entry. `userId` stamps creator and updater.
QualityAttributeItem toggled(const QualityAttributeItem& old, qint64 caseId, const QString& attributeType,
                             qint64 userId);
QualityAttributeItem commented(const QualityAttributeItem& old, const QString& comment, bool wasSelected,
                               qint64 caseId, const QString& attributeType, qint64 userId);
QualityAttributeItem othersTyped(const QualityAttributeItem& old, const QString& text, qint64 caseId,
                                 qint64 userId);

} // namespace qa
