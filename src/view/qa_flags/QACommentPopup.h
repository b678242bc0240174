/*
 * Declares the dialog that edits one comment and reports the result through a callback. The caller
 * gets the text only on Add/Update; closing any other way leaves the callback uncalled.
 */
#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <QString>
#include <functional>

class QGraphicsDropShadowEffect;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "Add Comments": the comment of one attribute. Add/Update hands the trimmed text to the caller;
// closing it after a change says "Changes Discarded".
class QACommentPopup : public OverlayDialog {
    Q_OBJECT
public:
    QACommentPopup(QWidget* window, const QString& comment, std::function<void(const QString&)> onSubmit);
    ~QACommentPopup() override;

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* submitButton() const { return m_submit; }
    QToolButton* closeButton() const { return m_close; }
    QString startComment() const { return m_start; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dismissRequested() override;

private:
    void edited();
    void refreshButton();
    void submit();
    void discard();

    // The comment as it was at opening, trimmed; it never changes and is what later edits are
    // measured against.
    QString m_start;
    std::function<void(const QString&)> m_onSubmit;
    QPlainTextEdit* m_field;
    QPushButton* m_submit;
    QToolButton* m_close;
    QGraphicsDropShadowEffect* m_glow;
    // True while edited() rewrites the field itself, so that the change signal this causes is
    // ignored.
    bool m_updating = false;
};
