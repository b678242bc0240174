#pragma once

// Definitions, saved attributes and checklist lines of the QA and flags panel.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One attribute definition of the organisation. Compared by identity only, so no operator==.
struct QAMasterDatamodel {
    QString attrCode;
    QString attrDesc;
    qint64 attrOrder = 0;
    QString category;
    qint64 attributeId = 0;
    QString attributeName;
    QString attrType;
    QString attributeHoverName;
    QString defaultValue;
    QString possibleValues;
    qint64 isHippa = 0;
    qint64 isActive = 0;
    bool isSaved = false;
    qint64 isMIRP = 0;
    QString diagnosis;
    QString processing;
    QString grossing;
    QString accession;
    QString reports;
    QString requisition;
    QString active;
    bool usedforQC = false;
    qint64 isComment = 0;
    QString isEditable;
    qint64 rownum = 0;
    qint64 attrGroupdOrder = 0;
    qint64 parentID = 0;
    QString scope;
    QString uIElement;

    static QAMasterDatamodel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

struct QualityAttributeItem;

// One saved attribute of a case. Compared by identity only, so no operator==.
struct QAModel {
    qint64 caseId = 0;
    qint64 attributeId = 0;
    QString attrInitialValue;
    QString attrFinalValue;
    qint64 createdBy = 0;
    QString createdDate;
    QString updatedBy;
    QString updatedDate;
    QString pageType;
    QString attrComments;
    std::optional<QString> attributeType;
    QString workstationId;

    static QAModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    // The record to save for a checklist line at the given station.
    static QAModel fromQualityAttributeItem(const QualityAttributeItem& item, const QString& stationName,
                                            const QString& workstationId);
};

// One line of the checklist on screen. Lines are equal when the five fields the user can change
// are equal, so a line ticked and unticked again counts as unchanged.
struct QualityAttributeItem {
    QString category;
    qint64 attributeId = 0;
    QString attributeName;
    QString attrComments;
    bool isSelected = false;
    qint64 caseId = -1;
    QString attrInitialValue;
    QString attrFinalValue;
    qint64 createdBy = -1;
    QString createdDate;
    QString updatedBy;
    QString updatedDate;
    QString pageType;
    QString attributeType;
    qint64 isComment = 0;

    struct Changes {
        std::optional<QString> category;
        std::optional<qint64> attributeId;
        std::optional<QString> attributeName;
        std::optional<QString> attrComments;
        std::optional<bool> isSelected;
        std::optional<qint64> caseId;
        std::optional<qint64> createdBy;
        std::optional<QString> attrInitialValue;
        std::optional<QString> attributeType;
        std::optional<QString> attrFinalValue;
        std::optional<QString> updatedBy;
    };

    static QualityAttributeItem from(const QAMasterDatamodel& definition,
                                     const std::optional<QAModel>& saved);
    QualityAttributeItem copyWith(const Changes& changes) const;

    bool operator==(const QualityAttributeItem& other) const;
};

struct QualityAttributeCategory {
    QString category;
    QList<QualityAttributeItem> items;

    struct Changes {
        std::optional<QList<QualityAttributeItem>> items;
    };

    QualityAttributeCategory copyWith(const Changes& changes) const;

    bool operator==(const QualityAttributeCategory&) const = default;
};
