#pragma once

// The grossing screen's case header: priority, patient and site, accession and jars, then the
// record, save, home, print and Finish buttons as the open panel and the form allow. Drawn anew
// from the state holders on every render.

#include <QPointer>
#include <QWidget>

class GrossingScreenActions;
class QToolButton;

class GrossingHeader : public QWidget {
    Q_OBJECT
public:
    GrossingHeader(QString caseTypeDisplayName, GrossingScreenActions& actions, QWidget* parent);

    void render();
    // Redrawn after the current event: a tapped header button is never deleted in its own click.
    void requestRender();
    // Only the save button's state, in place: rebuilding the whole header for it (each first
    // edit of a form) re-lays out and shows every one of its widgets again.
    void renderSave();
    // Only the Finish button, after the current event (it may be the button being tapped).
    void requestFinish();
    // The record button's blink while a dictation records.
    bool blinkRed() const { return m_blinkRed; }
    void setBlinkRed(bool red) { m_blinkRed = red; }

signals:
    void homePressed();
    void printPressed();

private:
    QString m_caseTypeDisplayName;
    GrossingScreenActions& m_actions;
    bool m_renderRequested = false;
    bool m_blinkRed = false;
    QWidget* finishButton(QWidget* parent);

    bool m_finishRequested = false;
    QPointer<QToolButton> m_save;
    QPointer<QWidget> m_finish;
    QPointer<QWidget> m_content; // the buttons and texts as last built
};
