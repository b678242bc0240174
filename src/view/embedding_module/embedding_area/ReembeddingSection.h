#pragma once

// "Re-embedding Reasons" under the cassette card: the open cassette's history of re-embedding
// reasons, and during a re-embedding the reason just given, which the pencil lets the technician
// correct ("Edit Re-embedding Reason"). A confirmed edit marks the reason edited in the form's
// state holder and replaces the first reason in the screen's, so the finish sends it.

#include "view/widgets/KeyedRoute.h"

#include <QWidget>

class QVBoxLayout;
class QPushButton;
namespace templatewidgets {
class LimitedTextEdit;
}

class ReembeddingReasonDialog : public KeyedRoute {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 500;
    // Opens over `window` with `text`; "Done" completes with the new text, closing with nothing.
    ReembeddingReasonDialog(QWidget* window, const QString& text);

    QString text() const;

protected:
    bool handleKey(QKeyEvent* event) override;

private:
    templatewidgets::LimitedTextEdit* m_field = nullptr;
    QPushButton* m_done = nullptr;
};

class ReembeddingSection : public QWidget {
    Q_OBJECT
public:
    explicit ReembeddingSection(bool redoEmbedding, QWidget* parent = nullptr);

private:
    void render();
    void openEditor();

    bool m_redoEmbedding = false;
    // The dialog's text between openings; filled once, when the section first shows.
    QString m_text;
    bool m_textFilled = false;
    QWidget* m_empty = nullptr;
    QWidget* m_entries = nullptr;
    QVBoxLayout* m_entryList = nullptr;
};
