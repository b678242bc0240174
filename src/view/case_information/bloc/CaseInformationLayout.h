#pragma once

// What the case information panel shows where, built from the order and the station's case type.
// The widget only draws it.

#include "data/models/PatientModels.h"

#include <QList>
#include <QString>
#include <optional>

namespace CaseInformationLayout {

struct Field {
    QString heading;
    QString value;      // already "N/A" where the order has nothing
    QString colourName; // a circle follows the value unless empty or "white"
    bool operator==(const Field&) const = default;
};

struct Priority {
    QString name;
    QString colourName; // lower case; empty when the text names no colour
    bool operator==(const Priority&) const = default;
};

// The case type trimmed and lower-cased, as every case-type test compares it.
QString caseTypeKey(const QString& caseType);

// The text, or "N/A" when it is absent, blank or "null".
QString shown(const QString& text);

// "name|colour", or a name alone; nothing when empty or exactly "null".
std::optional<Priority> priority(const QString& text);

// Whether a circle follows the value, and in which colour (0xAARRGGBB; nothing: the default
// icon colour).
bool showsCircle(const QString& colourName);

// Six rows of three places; an absent field leaves its place empty.
QList<QList<std::optional<Field>>> firstCard(const OrderInfoModel& order, const QString& caseType);

// "Clinical History" for the digestive case types, else "Clinical Information".
QString clinicalHeading(const QString& caseType);
// The clinical information as the rich-text view gets it: bold markup kept (without a last
// empty break), anything else wrapped in bold.
QString clinicalInfoHtml(const QString& clinicalInfo);
// The fields under the clinical information, in order.
QList<Field> secondCardFields(const OrderInfoModel& order, const QString& caseType);

} // namespace CaseInformationLayout
