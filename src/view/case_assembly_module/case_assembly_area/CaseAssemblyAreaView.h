#pragma once

// The slide pane of the case screen: one card per specimen, its cassettes with a grid of slide
// tiles (verified, newly verified, isolated, digital, findings). It scrolls a slide verified by
// a scan into view and closes the case screen when a save asks for it.

#include <QHash>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class CaseAssemblyAreaBloc;

class CaseAssemblyAreaView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollAttempts = 3; // after the first try: four frames in all
    static constexpr int kClearAfterMs = 600;

    explicit CaseAssemblyAreaView(QWidget* parent = nullptr);

    // The specimen and slide pictures, for the home to draw while it waits.
    static void drawIconsAhead();

    // The tile of a label (any letter case); null when it is not built.
    QWidget* tileOf(const QString& label) const;
    // How many times the last scroll looked for its tile.
    int scrollTries() const { return m_scrollTries; }

signals:
    void scrolledTo(const QString& label);

private:
    void render();
    void onState();
    void scrollToSlide(const QString& label, int attempt);
    QWidget* buildSpecimen(int specimenIndex);

    CaseAssemblyAreaBloc& m_bloc;
    QVBoxLayout* m_column = nullptr;
    QHash<QString, QPointer<QWidget>> m_slideKeys; // lower-cased label -> tile
    QString m_scrollingTo;
    int m_scrollTries = 0;
};
