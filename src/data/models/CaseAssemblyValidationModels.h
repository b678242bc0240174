#pragma once

// The slide validation exchange of case assembly: the slides sent, the verdicts read back.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One rule outcome of a verdict: an action button or a message. Compared by identity only.
struct ValidationRuleResult {
    QString actionType;
    QString actionName;
    QString actionValue;

    static ValidationRuleResult fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// The back end's verdict for one slide. Compared by identity only.
struct ValidationResultModal {
    qint64 caseId = 0;
    qint64 slideMaterialId = 0;
    qint64 specimenMaterialId = 0;
    qint64 specimenSequence = 0;
    QString slideLabelId;
    qint64 caseProcedureId = 0;
    QString slideStainName;
    bool isIsolated = false;
    bool isDigital = false;
    bool isDuplicateSlide = false; // set on the client only
    QList<ValidationRuleResult> rulesResults;

    struct Changes {
        std::optional<QList<ValidationRuleResult>> rulesResults;
    };

    static ValidationResultModal fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    ValidationResultModal copyWith(const Changes& changes) const;
};

// One slide of the validation request.
struct ValidationSlideInfoModal {
    qint64 slideMaterialId = 0;
    qint64 cassetteMaterialId = 0;
    qint64 specimenMaterialId = 0;
    qint64 specimenSequence = 0;
    QString slideLabelId;
    qint64 caseProcedureId = 0;
    QString slideStainName;
    bool isIsolated = false;
    bool isDigital = false;

    OrderedJson toJson() const;
};
