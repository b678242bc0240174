#pragma once

// CassetCounterWidget: the number of cassettes of the open jar and its live cassettes, each with
// its verification mark, comment button and print button. The list is the form state's.

#include "data/models/FormFieldSetting.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

class CassetCounterWidget : public QWidget {
    Q_OBJECT
public:
    explicit CassetCounterWidget(FormFieldSetting setting, QWidget* parent = nullptr);
    ~CassetCounterWidget() override;

    // The counter on screen (the scrollController slot); null while none is shown.
    static CassetCounterWidget* onScreen();
    // Scrolls the page that holds the list so the card of that cassette is in view. The list
    // grows with its cards: the page is the one scrolling area.
    void scrollToCassette(int index);

    // Applies "add", "minus" or "numpad" to the form's cassette list and reports it.
    void updateCassetCountToState(const QString& action, int newCount = 0, int oldCount = 0,
                                  bool isGrossingAreaEdited = true);
    int count() const { return m_count; }

private:
    void render();
    void renderList();
    void plus();
    void minus();
    void onClickOfAddBulkCassette();
    QCoro::Task<> onTapOfCommentIcon(int index);
    QCoro::Task<> onTapOfPrintIcon(int index);
    QWidget* cassetWidget(int index, const class CaseMaterialInfoModel& cassette, QWidget* parent);

    FormFieldSetting m_setting;
    int m_count = 0;
    std::optional<QString> m_printConfiguration;
    QString m_sequenceLabel;
    // The cards on screen, in order: the cassette each shows and what it showed of it. A card is
    // built again when its signature changes; its verification only restyles it.
    struct ShownCard {
        int index;
        QString signature;
        bool verified = false;
        QPointer<QWidget> card;
    };
    QList<ShownCard> m_shownCards;
    std::optional<bool> m_styledSite; // the site switch the count buttons were styled for
    QLabel* m_title = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_countButton = nullptr;
    QToolButton* m_plus = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
};
