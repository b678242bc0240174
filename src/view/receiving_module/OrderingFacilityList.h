#pragma once

// The ordering facilities of the package: the search that adds one, and the cards of the live
// facilities, where one is selected and one may be removed.

#include "data/models/ReceivedFromModel.h"

#include <QWidget>

class DynamicSearchField;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReceivingAreaBloc;
class ReceivingHomeBloc;

class OrderingFacilityList : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoMatch = QStringLiteral("No matching records found");
    static inline const QString kDeleteQuestion =
        QStringLiteral("Are you sure you want to delete this facility?");

    explicit OrderingFacilityList(const ReceivedFromModel& item, QWidget* parent = nullptr);

private:
    void onStateChanged();
    void renderCards();
    void onItemSelected(const QString& text);
    void confirmDelete(qint64 facilityAccountId);

    ReceivedFromModel m_item;
    ReceivingAreaBloc& m_area;
    ReceivingHomeBloc& m_home;
    DynamicSearchField* m_search = nullptr;
    QLabel* m_heading = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    qsizetype m_lastEntries = -1; // entries of the last loaded state seen; -1 before one
};
