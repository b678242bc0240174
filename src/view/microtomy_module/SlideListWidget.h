#pragma once

// One tab of the slide work area: the open cassette's slides of that tab as cards coloured by
// their state, each with edit, print and (where allowed) cancel.

#include "data/models/MicrotomySlideModels.h"

#include <QScrollArea>
#include <optional>

class MicrotomyAreaBloc;
struct MicrotomyAreaLoaded;
class QVBoxLayout;

class SlideListWidget : public QScrollArea {
    Q_OBJECT
public:
    static inline const QString kNoSlides = QStringLiteral("No slides to display");
    static inline const QString kNoUnstained = QStringLiteral("No unstained slides to display");
    static inline const QString kCancelQuestion =
        QStringLiteral("Slide will be deleted permanently. Do you wish to continue?");
    static inline const QString kCancelNote =
        QStringLiteral("Note : Along with the slide, the stain also will be cancelled.");
    static inline const QString kReasonRequired = QStringLiteral("Reason is required to cancel the slide.");
    static constexpr int kRowHeight = 104; // a card and the gap under it

    // A prepared list shows nothing and follows no state until it is started.
    SlideListWidget(int tabIndex, QWidget* parent = nullptr, bool prepared = false);
    void start();
    // Draws the cards' icons into the shared picture cache.
    static void drawIconsAhead();

    int tabIndex() const { return m_tabIndex; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildCard(const SlideModel& slide, const MicrotomyAreaLoaded& state, bool showCancel,
                       QWidget* content);
    void onEdit(const SlideModel& slide);
    void onPrint(const SlideModel& slide);
    void onCancel(const SlideModel& slide);
    void saveFirst();

    // What the cards show: a state change that leaves it alone keeps the cards as they are.
    struct Shown {
        bool loaded = false;
        QList<SlideModel> slides;
        QList<bool> highlighted;
        bool operator==(const Shown&) const = default;
    };

    MicrotomyAreaBloc& m_bloc;
    const int m_tabIndex;
    std::optional<Shown> m_shown;
    QString m_printConfiguration;
    QWidget* m_content = nullptr;
    bool m_started = false;
    bool m_stale = false; // hidden behind the other tab when the state changed
};
