#pragma once

#include "data/models/FormFieldSetting.h"
#include "utils/widgets/OverlayDialog.h"

#include <QPointer>
#include <QString>
#include <optional>

class QPlainTextEdit;

// The read-only details of one cassette: its pieces and its grossing and embedding comments, each
// under the heading the case-type configuration gives it. Closed by its close icon or Esc.
class EmbeddingCassetteCommentsDialogue : public OverlayDialog {
    Q_OBJECT
public:
    struct Options {
        QString grossingComments;
        QString cassetteName;
        QString pieces;
        QString embeddingComments;
        std::optional<FormFieldSetting> piecesField;
        std::optional<FormFieldSetting> embeddingCommentsField;
        std::optional<FormFieldSetting> grossingCommentsField;
    };

    static inline const QString kTitlePrefix = QStringLiteral("Cassette Details for ");

    EmbeddingCassetteCommentsDialogue(QWidget* window, Options options);
    ~EmbeddingCassetteCommentsDialogue() override;

protected:
    void dismissRequested() override;

private:
    QPlainTextEdit* commentBox(const QString& objectName, const FormFieldSetting& field, int labelSize,
                               QWidget* body, class QVBoxLayout* layout);

    Options m_options;
    QPointer<QPlainTextEdit> m_grossingBox;
    QPointer<QPlainTextEdit> m_embeddingBox;
};
