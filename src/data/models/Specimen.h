#pragma once

#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The case-assembly specimen tree: a jar (Specimen) holds its cassettes, each cassette its slides.
// Changes are made by copying bottom-up: a new slide into a new slide list of a copied cassette,
// into a new cassette list of a copied specimen.

struct SlideInformation {
    qint64 caseId = 0;
    qint64 slideMaterialId = 0;
    QString slideLabelId;
    qint64 sequence = 0;
    qint64 parentMaterialId = 0;
    qint64 caseProcedureId = 0;
    QString procedureDisplayName;
    qint64 printedBy = 0;
    QString printedDate;
    std::optional<QString> levelInfo;
    std::optional<QString> slideLocation;
    std::optional<QString> slideComments;
    std::optional<QString> commentId;
    bool isSlideVerified = false;
    std::optional<QString> materialData;
    QString testName;
    qint64 labelSequence = 0;
    QString procedureName;
    QString cptCode;
    bool isPreviousStateValidated = false;
    bool isOverRidden = false;
    bool isNewlyVerified = false; // read from "isNewlyVerified " (trailing blank)
    bool isDigitalSlide = false;
    bool isIsolated = false;
    QString isIsolatedReason;
    bool isIgnored = false;
    bool isDigitalChanged = false; // read from "isDigitalChanged " (trailing blank)
    RecordIdentity identity;

    static SlideInformation fromJson(const QJsonObject& map);

    struct Changes {
        std::optional<bool> isDigitalChanged;
        std::optional<bool> isDigitalSlide;
        std::optional<bool> isIgnored;
        std::optional<bool> isIsolated;
        std::optional<QString> isIsolatedReason;
        std::optional<bool> isNewlyVerified;
        std::optional<bool> isSlideVerified;
    };
    SlideInformation copyWith(const Changes& changes) const;

    bool operator==(const SlideInformation& other) const { return identity == other.identity; }
};

struct CassetteInformation {
    qint64 cassetteMaterialId = 0;
    qint64 parentMaterialId = 0;
    qint64 sequence = 0;
    QList<SlideInformation> slidesInformation;
    RecordIdentity identity;

    static CassetteInformation fromJson(const QJsonObject& map);

    struct Changes {
        std::optional<QList<SlideInformation>> slidesInformation;
        std::optional<qint64> sequence;
    };
    CassetteInformation copyWith(const Changes& changes) const;

    bool operator==(const CassetteInformation& other) const { return identity == other.identity; }
};

struct Specimen {
    qint64 caseId = 0;
    qint64 sequence = 0;
    qint64 labelCount = 0;
    QString sequenceLabel;
    qint64 siteId = 0;
    QString siteDisplayName;
    qint64 specimenMaterialId = 0;
    qint64 cassetteCount = 0;
    qint64 slideCount = 0;
    QList<CassetteInformation> cassetteInformation;
    RecordIdentity identity;

    static Specimen fromJson(const QJsonObject& map);
    // The specimen object with "slideCount" set to the number of slides over its cassettes
    // (0 without "cassetteInformation"): the case loader trusts its own count, not the server's.
    static QJsonObject withCountedSlides(QJsonObject map);

    struct Changes {
        std::optional<QList<CassetteInformation>> cassetteInformation;
    };
    Specimen copyWith(const Changes& changes) const;

    bool operator==(const Specimen& other) const { return identity == other.identity; }
};
