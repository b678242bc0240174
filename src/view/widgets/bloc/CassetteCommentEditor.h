#pragma once

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The headless half of the cassette comment dialog: the comment, the selected comment templates
// (ids as text, in selection order) and the cassette's pieces, with the template rules.
class CassetteCommentEditor {
public:
    static constexpr int kMaxLength = 1000;
    static inline const QString kPiecesInCassette = QStringLiteral("{{PiecesInCassette}}");
    static inline const QString kPiecesInJar = QStringLiteral("{{PiecesInJar}}");
    static inline const QString kLimitExceeded = QStringLiteral("Maximum character limit exceeded.");

    struct Opening {
        QString comments;           // the cassette's stored comment
        MaterialDetailModel detail; // the cassette's first material detail
        std::optional<QList<OrganizationCommentsModel>> templates;
        QString jarPieces;
    };

    // What the dialog closes with: the comment, the template ids ("0" for none) and the pieces.
    struct Result {
        QString comment;
        QString templateIds;
        QString pieces;
        bool operator==(const Result&) const = default;
    };

    // Applies the opening rules: a cassette without a comment takes the first default template,
    // filled; one with a comment gets its stored template ids selected again.
    explicit CassetteCommentEditor(Opening opening);

    QString comment() const { return m_comment; }
    QStringList selectedTemplateIds() const { return m_selected; }
    QString cassettePieces() const { return m_pieces; }
    QString openingText() const { return m_openingText; }
    QString storedTemplateIds() const { return m_storedIds; }
    bool hasTemplates() const { return m_templates && !m_templates->isEmpty(); }
    QList<OrganizationCommentsModel> templates() const
    {
        return m_templates.value_or(QList<OrganizationCommentsModel>());
    }
    bool isSelected(int index) const;

    // A chip tap; false when the template was refused for the length limit (the rebuild from the
    // templates already selected runs all the same).
    bool onTapOfCommentTemplates(int index);
    // A count handed back by the pieces pad; the comment is rebuilt with it.
    void setCassettePieces(const QString& pieces);
    // Rebuilds the comment from the selected templates with the current pieces.
    void replaceCassetteCommentsPiecesPlaceHolders();
    // A typed edit: a comment left blank is emptied and deselects every chip.
    void edit(const QString& text);
    // A change of the field's text or selection: when the selection recorded at the previous
    // change covered the whole of a non-empty text, every chip is deselected.
    void fieldChanged(const QString& text, int selectionStart, int selectionEnd);
    // Records the field as it is without applying the select-all rule (after the dialog set it).
    void recordField(const QString& text, int selectionStart, int selectionEnd);

    // The button: "Update" for a cassette that had a comment, else "Done"; shown once the comment
    // or the pieces differ from what the cassette holds (`detailPieces`, read now).
    QString buttonLabel() const;
    bool showsButton(const QString& detailPieces) const;
    // The button's values: `previousPieces` is what the cassette held before this press. Drops a
    // stored "0" once a real template is selected beside it.
    Result done(const QString& previousPieces);
    // Closing without the button: the cassette's values as they were.
    Result closed(const QString& detailPieces) const;
    // Whether closing without the button loses an edit of a non-empty opening text.
    bool discardsChanges() const;

    // A template's text with both placeholders filled.
    QString filled(const QString& description) const;

private:
    // The comment built from the templates of `ids` with both placeholders filled; empty when
    // none of them is known.
    QString rebuiltFrom(const QStringList& ids) const;

    QString m_comments;
    std::optional<QList<OrganizationCommentsModel>> m_templates;
    QString m_jarPieces;
    QString m_comment;
    QStringList m_selected;
    QString m_pieces = QStringLiteral("0");
    QString m_openingText;
    QString m_storedIds;
    QString m_lastText;
    int m_lastStart = 0;
    int m_lastEnd = 0;
};
