#pragma once

// CassetCounterWidget: the number of cassettes of the open jar and its live cassettes, each with
// its verification mark, comment button and print button. The list is the form state's.

#include "data/models/FormFieldSetting.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class CassetCounterWidget : public QWidget {
    Q_OBJECT
public:
    explicit CassetCounterWidget(FormFieldSetting setting, QWidget* parent = nullptr);
    ~CassetCounterWidget() override;

    // The cassette list's scroll area of the counter on screen (scrollController); the grossing
    // screen scrolls it to a scanned cassette. Empty while no counter is shown.
    static QScrollArea* scrollController();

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
    QString m_listShown; // what the list was last built from
    QLabel* m_title = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_countButton = nullptr;
    QToolButton* m_plus = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
};
