#pragma once

// The slide comments dialog and field, headless: the template ids as one text, the grid's column
// count, the search over the templates and the toggling of a template into the comments.

#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace slidecomments {

inline constexpr int kMaxLength = 1000;
inline constexpr int kWideGrid = 1010; // from this width the grid has 4 columns

// "3,5" -> {"3","5"}; the empty text -> no ids.
QStringList splitIds(const QString& ids);
QString joinIds(const QStringList& ids);
int columnsFor(int areaWidth);
QString templateId(const OrganizationCommentsModel& entry);

// What the dialog closes with.
struct Result {
    QString text;
    QStringList ids;
    bool operator==(const Result&) const = default;
};

// The dialog's view state. Switching a template off takes out only what switching it on put in:
// the occurrence added during this opening (else the last one) and the blank before it; a copy of
// the description typed by hand stays.
class DialogState {
public:
    DialogState(QString comments, QString ids, QList<OrganizationCommentsModel> templates);

    QString workingText() const { return m_working; }
    QStringList selectedIds() const { return m_selected; }
    QList<OrganizationCommentsModel> shown() const { return m_shown; }
    bool changed() const { return m_changed; }
    QString searchText() const { return m_search; }

    bool isSelected(const OrganizationCommentsModel& entry) const;
    // A change of the search box: leading blanks go, then the shown templates are narrowed (an
    // empty text shows all again). Gives the text the box should hold.
    QString search(const QString& text);
    void clearSearch() { search(QString()); }
    void toggle(const OrganizationCommentsModel& entry);

    Result save() const { return {m_working.trimmed(), m_selected}; }
    Result cancel() const { return {m_openingText.trimmed(), splitIds(m_openingIds)}; }

private:
    struct Added {
        QString id;
        qsizetype pos = 0;
        qsizetype length = 0;
        bool blankBefore = false;
    };
    void removeRange(qsizetype from, qsizetype length);

    QString m_openingText;
    QString m_openingIds;
    QList<OrganizationCommentsModel> m_templates;
    QString m_working;
    QStringList m_selected;
    QList<OrganizationCommentsModel> m_shown;
    bool m_changed = false;
    QString m_search;
    QList<Added> m_added;
};

// The page's rule for its comments text (run on every change of the text or its selection): the
// edited flag and the template ids a change leaves.
class CommentsTracker {
public:
    CommentsTracker(QString slideComments, QString ids)
        : m_slide(std::move(slideComments)), m_ids(std::move(ids))
    {
    }

    // Gives true when the change marks the page edited.
    bool changed(const QString& text, int selectionStart, int selectionEnd);
    // The dialog set the text: remembered without the full-selection rule.
    void record(const QString& text, int selectionStart, int selectionEnd);
    QString ids() const { return m_ids; }
    void setIds(const QString& ids) { m_ids = ids; }

private:
    QString m_slide;
    QString m_ids;
    QString m_lastText;
    bool m_lastFullySelected = false;
};

} // namespace slidecomments
