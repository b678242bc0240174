#pragma once

// The receiving work area's layout: the columns of the receiving configuration and what each of
// their items shows.

#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivedFromModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"

#include <QList>
#include <QString>

namespace receiving {

enum class ItemKind { facilityList, sampleTypes, receipts, empty };

struct LayoutItem {
    ItemKind kind = ItemKind::empty;
    ReceivedFromModel model;
};

struct LayoutColumn {
    int flex = 3;
    QList<LayoutItem> items;
};

// "textfield" and "popup" are the facility list, "sampletypes" the counts, "scaningcards" the
// receipts, in any letter case; anything else leaves an empty space.
ItemKind itemKind(const QString& widget);

// The columns of the layout text's "row" list, left to right; the second column is twice as wide
// as the others. No configuration, or one that does not read, gives no columns.
QList<LayoutColumn> parseLayout(const QString& jsonConfig);

// "Riverside Clinic - RVC": the display name, with the account code when there is one.
QString facilityDisplayText(const ReceivingAreaOrderingFacility& facility);

// The facilities whose display name, account code, location code or client number contains the
// trimmed query in any letter case, in list order; an empty query matches every one.
QList<ReceivingAreaOrderingFacility>
filterFacilityData(const QList<ReceivingAreaOrderingFacility>& facilities, const QString& query);

// "RVC - MAIN, 12 River Road Suite 4": the code part and the street part; empty when both are.
QString addressLine(const PackageLocationDetails& entry);

// The whole-list index of a card's entry: the last entry with that account id.
int cardIndex(const QList<PackageLocationDetails>& entries, qint64 facilityAccountId);

// The images count as shown: the number up to 99, "99+" from 100.
QString imagesCountText(qsizetype count);

// Finish shows on the work-area page while the package holds edits, or once the images popup
// stored it during this visit, until it is finished.
bool showsFinish(int navBarIndex, bool edited, bool savedThisVisit, bool completed);

} // namespace receiving
