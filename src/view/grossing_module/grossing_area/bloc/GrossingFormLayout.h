#pragma once

// The grossing form's layout read from a case type's configuration text: column panels, row items
// and the mandatory fields. Headless so that the share, flex and layout-number rules are tested
// without widgets.

#include "data/models/FormFieldSetting.h"

#include <QList>
#include <QString>

struct GrossingFormLayout {
    struct Column {
        QList<FormFieldSetting> fields;
        int share = 2; // width share: 2 for the first two entries, then the entry's number
    };
    struct RowItem {
        FormFieldSetting field;
        int spacer = 16; // each side
        int flex = 2;
        int layoutNumber = 0;
    };
    QList<Column> columns;
    QList<RowItem> rowItems;
    QList<FormFieldSetting> mandatory;
    int entries = 0;
    int rowFields = 0;
    int grossDescriptionFields = 0; // the column fields' layout number
    bool failed = false; // the configuration could not be read: the error panel replaces the columns

    static GrossingFormLayout parse(const QString& jsonConfig);

    // A row field's children as laid out: "siteNotSubmitted" (any case) dropped when hidden;
    // mandatory children are appended to `mandatory`.
    static QList<FormFieldSetting> rowChildren(FormFieldSetting& row, bool hideSiteNotSubmitted,
                                               QList<FormFieldSetting>& mandatory);
};
