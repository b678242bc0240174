#pragma once

// Page 0 of the microtomy case screen: the slides in two tabs on the left, the stains ordered on
// the cassette and the embedding comments on the right. After a change of state it brings new or
// scanned slides into view and has them highlighted for a while.

#include "data/models/MicrotomySlideModels.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocStates.h"

#include <QWidget>
#include <functional>
#include <optional>

class MicrotomyAreaBloc;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;
class SlideListWidget;

class MicrotomyAreaView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoStains = QStringLiteral("No stains to display.");
    static inline const QString kCancelStainQuestion =
        QStringLiteral("Are you sure you want to cancel this stain?");
    static inline const QString kCancelStainNote =
        QStringLiteral("Note : The stain will be cancelled and removed from this Jar.");
    static constexpr int kNewSlideDelayMs = 500;
    static constexpr int kScrollMs = 1000;
    static constexpr int kHighlightMs = 3000;

    // Runs `step` after `ms` while `context` lives; tests install their own clock.
    using Scheduler = std::function<void(int ms, QObject* context, std::function<void()> step)>;
    static void setScheduler(Scheduler scheduler);

    // A prepared page is built and styled ahead of its case: it shows nothing and follows no
    // state until start().
    explicit MicrotomyAreaView(QWidget* parent = nullptr, bool prepared = false);
    void start();
    // Draws the page's icons, its slide cards' included, into the shared picture cache.
    static void drawIconsAhead();

    int selectedTab() const;
    void selectTab(int tab);
    SlideListWidget* list(int tab) const;

private:
    QWidget* buildSlideCard(bool prepared);
    QWidget* buildStainsCard();
    QWidget* buildComments();
    void render();
    void renderStains(const MicrotomyAreaLoaded* state);
    void onStateChanged();
    void scrollByLabel();
    void scrollTo(int tab, int position);
    void saveFirst();
    void addSlide(const StainsModel& stain);
    void addUnstained();
    void editStain(const StainsModel& stain);
    void cancelStain(const StainsModel& stain);

    MicrotomyAreaBloc& m_bloc;
    std::optional<MicrotomyAreaLoaded> m_previous;
    QPushButton* m_tabs[2] = {nullptr, nullptr};
    QToolButton* m_addUnstained = nullptr;
    QStackedWidget* m_lists = nullptr;
    SlideListWidget* m_listWidgets[2] = {nullptr, nullptr};
    QWidget* m_stainsBody = nullptr;
    QVBoxLayout* m_stainsColumn = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    // What the tabs and the stains table were last drawn from: most state changes leave them be.
    struct StainsShown {
        bool loaded = false;
        std::optional<QList<StainsModel>> stains;
        QString sequenceLable;
        bool operator==(const StainsShown&) const = default;
    };
    std::optional<StainsShown> m_stainsShown;
    int m_tabStyled = -1;
    bool m_started = false;
};
