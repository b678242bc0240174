/*
 * Declares the slide and stain values, which compare field by field, client-side flags included,
 * and are changed by copying with a set of optional overrides.
 */
#pragma once

// Slides and stains of the cassette open at the microtomy station.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct SlideModel {
    qint64 caseId = 0;
    qint64 slideMaterialId = 0;
    QString slideLabelId;
    qint64 sequence = 0;
    qint64 parentMaterialId = 0;
    qint64 caseProcedureId = 0;
    QString procedureDisplayName;
    qint64 printedBy = 0;
    QString printedDate;
    QString levelInfo;
    QString slideLocation;
    QString slideComments;
    QString commentId;
    QString materialData;
    bool isSlideVerified = false;
    QString testName;
    bool isUnstained = false;
    qint64 unstainedSequence = 0;
    QString unstainedLabel;
    bool isSlideSelected = false;
    // Derived from printedBy in fromJson but stored on its own, so code that sets one later must
    // also set the other.
    bool isSlidePrinted = false;
    qint64 labelSequence = 0;
    QString procedureName;
    bool unstainedSlideVerified = false;

    // Names the fields that copyWith may alter. A new entry has no effect until copyWith applies
    // it.
    struct Changes {
        std::optional<bool> isSlidePrinted;
        std::optional<bool> isSlideSelected;
        std::optional<bool> isSlideVerified;
        std::optional<qint64> printedBy;
        std::optional<bool> unstainedSlideVerified;
    };

    static SlideModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    SlideModel copyWith(const Changes& changes) const;

    bool operator==(const SlideModel&) const = default;
};

struct StainsModel {
    qint64 caseId = 0;
    qint64 sequence = 0;
    qint64 procedureId = 0;
    qint64 caseProcedureId = 0;
    QString procedureName;
    QString procedureDisplayName;
    QString cptCode;
    qint64 testId = 0;
    QString testName;
    QString status;
    bool isDefault = false;
    QString cassetteNumber;
    // This field and the two below are not read from JSON, and toJson writes constants for them.
    // They still count in operator==, so a renumbered stain is unequal to the one first read.
    bool isPopupOverride = false;
    bool isFishTest = false;
    qint64 slNo = 0;

    struct Changes {
        std::optional<QString> cassetteNumber;
        std::optional<bool> isPopupOverride;
        std::optional<qint64> slNo;
    };

    static StainsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    StainsModel copyWith(const Changes& changes) const;

    bool operator==(const StainsModel&) const = default;
};
