#pragma once

// The embedding form's rules, kept apart from its widgets: the form read from the case type's
// configuration, the values its read-only fields show, and the comment template picker's
// composing of the comment.

#include "data/models/FormFieldSetting.h"
#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct EmbeddingLoaded;

namespace EmbeddingFormRules {

// The first field of every column of every "embedding" entry of "desktop", in order; nothing when
// the text is missing or not JSON, a list is missing, or a field does not read.
std::optional<QList<FormFieldSetting>> parseColumns(const QString& jsonConfig);

// The mandatory fields, those inside cards included.
QList<FormFieldSetting> mandatoryFields(const QList<FormFieldSetting>& columns);

// The value shown for a key-value field: pieces, the completion stamp, comments, else "N/A".
QString keyValue(const QString& key, const EmbeddingLoaded& loaded);

// "0" for none, the number up to 100, "99+" from 101 (notes and tags).
QString listCount(qsizetype count);
// The number up to 99, "99+" from 100 (images).
QString imageCount(qint64 count);

// The cassette card's title: heading + " - " + sequence label directly followed by the sequence.
QString cardTitle(const QString& heading, const QString& sequenceLabel, qint64 cassetteSequence);

// What the header's finish button says: "Finish" for a cassette not yet embedded or a
// re-embedding, "Done" otherwise.
QString finishLabel(bool embedded, bool redoEmbedding);

// The comment template picker's composing.
class CommentComposer {
public:
    CommentComposer(const QString& comment, const QStringList& selectedIds);

    QString comment() const { return m_comment; }
    QStringList selectedIds() const { return m_selected; }
    bool isSelected(qint64 id) const { return m_selected.contains(QString::number(id)); }
    bool changed() const { return m_changed; }

    // Switches a template on (its description appended after one blank) or off (the blank and
    // one occurrence of the description removed: the one this opening appended, else the last).
    void toggle(const OrganizationCommentsModel& entry);

    // The templates whose name contains the search text, both lower-cased.
    static QList<OrganizationCommentsModel> filter(const QList<OrganizationCommentsModel>& templates,
                                                   const QString& search);
    // The search text as typed: leading blanks dropped, trailing ones kept.
    static QString searchText(const QString& typed);

private:
    QString m_comment;
    QStringList m_selected;
    bool m_changed = false;
};

} // namespace EmbeddingFormRules
