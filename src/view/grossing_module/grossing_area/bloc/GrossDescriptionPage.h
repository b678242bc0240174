#pragma once

#include <QString>
#include <QStringList>

// What the host asks of the editor page.
class GrossDescriptionPage {
public:
    virtual ~GrossDescriptionPage() = default;
    // Replaces the page's content (the page drops anything active before inserting it).
    virtual void setContent(const QString& html) = 0;
    // updateHTML: 24 values, new then old for each live label, in kLiveLabelIds order.
    virtual void updateLabels(const QStringList& newAndOld) = 0;
};
