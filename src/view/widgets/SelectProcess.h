#pragma once

// Station selection: one card per configured station, the workstation's station ticked; a tap
// opens the device settings of another station, "Back" returns to the current station's home.

#include "data/models/ModuleName.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

class SelectProcess : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFailedToLoad = QStringLiteral("Failed to load data");
    static inline const QString kRetry = QStringLiteral("Retry");
    static constexpr int kCardSize = 185;
    static constexpr int kCardSpacing = 25;
    static constexpr int kTickRoom = 10; // the tick stands 10 outside the card's corner
    static constexpr int kMaxCardsWidth = 1250;
    static constexpr int kNameLimit = 38;

    explicit SelectProcess(QWidget* parent = nullptr);

    // The picture of a card, by its heading lower-cased.
    static QString getModuleIcon(const QString& heading);
    // A name longer than 38 characters shows as its first 34 and "...".
    static QString shortened(const QString& text);

    std::optional<ModuleName> currentStation() const { return m_current; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void jsonCreation();
    void retry();
    QWidget* buildModuleCard(const QString& heading, const QString& key);
    void moduleCardOnTap(const QString& key);
    QWidget* buidAppBar();
    QWidget* buildSelectProcess();
    void layOutCards();
    void showUser();
    void powerPressed();
    void backAction();

    std::optional<ModuleName> m_current; // unknown until after the first frame
    QList<QWidget*> m_items;
    QWidget* m_cards = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_failed = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_userName = nullptr;
    QLabel* m_organization = nullptr;
    QWidget* m_userBlock = nullptr;
    QPointer<QTimer> m_sessionWatch;
    QPointer<QTimer> m_connectivityWatch;
    bool m_started = false;
    int m_columns = 0;
};
