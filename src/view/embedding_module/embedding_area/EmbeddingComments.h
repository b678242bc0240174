#pragma once

// The embedding comment field of the form: a heading bar with the template button, and the
// comment itself, kept in the run-wide comment text that the save sends.

#include "data/models/FormFieldSetting.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QFrame;

class EmbeddingComments : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTyped = 1000;

    explicit EmbeddingComments(FormFieldSetting field, QWidget* parent = nullptr);
    ~EmbeddingComments() override;

    // True while a comment field holds the keyboard focus (the screen then ignores scans).
    static bool hasCommentFocus();

private:
    void typed();
    void rememberSelection();
    void render();
    void openTemplates();

    FormFieldSetting m_field;
    QPlainTextEdit* m_edit = nullptr;
    QFrame* m_card = nullptr;
    QLabel* m_heading = nullptr;
    bool m_setting = false;
    // What the previous change showed, for the select-all rule.
    QString m_previousText;
    int m_previousAnchor = -1;
    int m_previousExtent = -1;
};

namespace EmbeddingAreaService {
// The comment template picker for the comment field; its text goes into the comment.
void showEmbeddingPopUp(QWidget* context, const QString& comment, const FormFieldSetting& field);
} // namespace EmbeddingAreaService
