/*
 * Holds the comment, the selected template ids and the piece count behind the cassette comment
 * dialog. Taps and new piece counts both end in a rebuild from the selected templates, which
 * overwrites text typed by hand whenever it yields anything. Typed edits go through edit, while
 * fieldChanged watches for a select-all being replaced. The values from opening are kept apart
 * from the working ones, so closing can hand them back and a change can be detected.
 */
#include "view/widgets/bloc/CassetteCommentEditor.h"

CassetteCommentEditor::CassetteCommentEditor(Opening opening)
    : m_comments(opening.comments), m_templates(std::move(opening.templates)), m_jarPieces(opening.jarPieces),
      m_comment(opening.comments), m_pieces(opening.detail.pieces), m_openingText(opening.comments)
{
    // Without a stored comment the ids stay empty, and closed() then returns them so.
    if (!opening.comments.isEmpty())
        m_storedIds = opening.detail.cassetteCommentId;
    if (!hasTemplates())
        return;
    if (opening.comments.isEmpty()) {
        for (const OrganizationCommentsModel& t : *m_templates) {
            // Only the first default template is taken. With 3 pieces, "{{PiecesInCassette}}
            // pieces" opens as "3 pieces", which also becomes the opening text.
            if (!t.isDefault)
                continue;
            m_selected = {QString::number(t.id)};
            QString text = t.description;
            text.replace(kPiecesInJar, m_jarPieces).replace(kPiecesInCassette, m_pieces);
            m_openingText = text;
            m_comment = text;
            break;
        }
    } else if (!opening.detail.cassetteCommentId.isEmpty()) {
        // A stored "4,7" selects "4" and "7", in that order.
        m_selected = opening.detail.cassetteCommentId.split(QLatin1Char(','));
    }
}

bool CassetteCommentEditor::isSelected(int index) const
{
    return hasTemplates() && index >= 0 && index < m_templates->size() &&
           m_selected.contains(QString::number(m_templates->at(index).id));
}

QString CassetteCommentEditor::filled(const QString& description) const
{
    QString text = description;
    return text.replace(kPiecesInCassette, m_pieces).replace(kPiecesInJar, m_jarPieces);
}

// An index out of range, or no templates at all, changes nothing and returns true, as nothing was
// refused for length.
bool CassetteCommentEditor::onTapOfCommentTemplates(int index)
{
    if (!hasTemplates() || index < 0 || index >= m_templates->size())
        return true;
    const OrganizationCommentsModel& tapped = m_templates->at(index);
    const QString id = QString::number(tapped.id);
    bool accepted = true;
    if (m_selected.contains(id)) {
        m_selected.removeAll(id);
        // The comment holds the filled text, so the description is filled the same way before it
        // is removed. This result lasts only when the last known template is deselected: the
        // rebuild is then empty and the remaining typed text stays.
        const QString text = filled(tapped.description).trimmed();
        m_comment = m_comment.trimmed();
        if (!text.isEmpty())
            m_comment.remove(text);
    } else if (rebuiltFrom(m_selected + QStringList{id}).size() <= kMaxLength) {
        // The chip rebuilds the comment from the selected templates: that text must fit, not the
        // text typed before it.
        m_selected.append(id);
        // Makes an empty comment non-empty, since the rebuild below skips an empty one; the
        // rebuild then replaces the raw placeholders.
        m_comment += tapped.description;
    } else {
        accepted = false;
    }
    replaceCassetteCommentsPiecesPlaceHolders();
    return accepted;
}

void CassetteCommentEditor::setCassettePieces(const QString& pieces)
{
    m_pieces = pieces;
    replaceCassetteCommentsPiecesPlaceHolders();
}

// Follows the order of the ids, not of the template list, and skips ids that match no template.
QString CassetteCommentEditor::rebuiltFrom(const QStringList& ids) const
{
    QString built;
    for (const QString& id : ids) {
        for (const OrganizationCommentsModel& t : templates()) {
            if (QString::number(t.id) == id) {
                built += QLatin1Char(' ') + t.description;
                break;
            }
        }
    }
    return built.replace(kPiecesInCassette, m_pieces).replace(kPiecesInJar, m_jarPieces);
}

// An empty comment stays empty, so a new piece count does not bring back a text the user cleared.
// An empty rebuild leaves the comment as it is, placeholders included.
void CassetteCommentEditor::replaceCassetteCommentsPiecesPlaceHolders()
{
    if (m_comment.isEmpty())
        return;
    const QString built = rebuiltFrom(m_selected);
    if (built.isEmpty())
        return;
    m_comment = built;
}

void CassetteCommentEditor::edit(const QString& text)
{
    m_comment = text;
    if (text.trimmed().isEmpty()) {
        m_comment.clear();
        m_selected.clear();
    }
}

// Judges by the previous record, not the new values: after "abc" with selection 0 to 3, the next
// call clears the chips whatever it brings.
void CassetteCommentEditor::fieldChanged(const QString& text, int selectionStart, int selectionEnd)
{
    if (!m_lastText.isEmpty() && m_lastStart == 0 && m_lastEnd == m_lastText.size())
        m_selected.clear();
    recordField(text, selectionStart, selectionEnd);
}

void CassetteCommentEditor::recordField(const QString& text, int selectionStart, int selectionEnd)
{
    m_lastText = text;
    // Ordered so that a selection dragged backwards, 3 to 0, is still seen as covering the whole
    // text.
    m_lastStart = qMin(selectionStart, selectionEnd);
    m_lastEnd = qMax(selectionStart, selectionEnd);
}

QString CassetteCommentEditor::buttonLabel() const
{
    return m_comments.isEmpty() ? QStringLiteral("Done") : QStringLiteral("Update");
}

bool CassetteCommentEditor::showsButton(const QString& detailPieces) const
{
    return m_comment.trimmed() != m_comments.trimmed() || m_pieces != detailPieces;
}

CassetteCommentEditor::Result CassetteCommentEditor::done(const QString& previousPieces)
{
    // Selected "0" and "12" give "12", while a lone "0" is kept. This changes m_selected itself,
    // not only the result.
    if (m_selected.size() > 1) {
        const qsizetype zero = m_selected.indexOf(QStringLiteral("0"));
        if (zero >= 0)
            m_selected.removeAt(zero);
    }
    const QString ids =
        hasTemplates() && !m_selected.isEmpty() ? m_selected.join(QLatin1Char(',')) : QStringLiteral("0");
    return {m_comment.trimmed(), ids, previousPieces};
}

CassetteCommentEditor::Result CassetteCommentEditor::closed(const QString& detailPieces) const
{
    return {m_comments, m_storedIds, detailPieces};
}

// A default template filled in at opening counts as opening text, so editing it and closing is a
// loss, while leaving it untouched is not. Outer spaces are ignored.
bool CassetteCommentEditor::discardsChanges() const
{
    return !m_openingText.isEmpty() && m_openingText.trimmed() != m_comment.trimmed();
}
