/*
 * Holds five texts of a pick list entry, with conversions to and from JSON. Equality and qHash
 * both cover all five, so entries can serve as keys in hashed containers.
 */
#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

// One entry of the profile's state and city pick lists.
struct StateDropDownModel {
    QString city;
    QString state;
    QString stateName;
    QString label;
    QString value;

    static StateDropDownModel fromMap(const QJsonObject& map);
    static StateDropDownModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    bool operator==(const StateDropDownModel&) const = default;
};

size_t qHash(const StateDropDownModel& model, size_t seed = 0);
