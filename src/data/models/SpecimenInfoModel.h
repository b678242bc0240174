#pragma once

#include "data/models/OrderedJson.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <array>

// One jar (specimen) of a case as the grossing station sees it: the "specimenInfo" of the grossing
// load and of the jar details panel, and the "info" of the grossing save. Build one with designated
// initializers; every field but jarStatus is fixed once built.
struct SpecimenInfoModel {
    static constexpr int kGrossAttrCount = 33;

    qint64 caseId = 0;
    qint64 sequence = 0;
    qint64 labelCount = 0;
    QString sequenceLabel;
    qint64 siteId = 0;
    QString siteName;
    qint64 subSiteId = 0;
    qint64 siteLocationId = 0;
    qint64 cassetteCount = 0;
    QString findings;
    QString fixative;
    // Gross attribute slots 1 to 33 (index 0 is slot 1); the case type's form decides what each holds.
    std::array<QString, kGrossAttrCount> grossAttrs;
    QString grossDescription;
    QString grossDescriptionHTML;
    qint64 grossTemplateUsed = 0;
    bool isNotUsed = false;
    QString siteProcedureId;
    QString siteProcedure;
    QString ruleOuts;
    QString pieces;
    bool siteMargins = false;
    QString siteNotes;
    QString adequacy;
    bool hasNotSurvived = false;
    QString grossAttrDimension;
    QString genSubSiteName;
    QString volumn;
    QString clarity;
    QString cores;
    QString extractionProcedure;
    QString bodySiteDispName;
    QString grossDateTime;
    QString grossUser;
    QString patientName;
    QString patientDOB; // "MM/dd/yyyy"
    QString siteAndCassetteIDRange;
    QString bodySite;
    QString siteSubSite;
    QString subSite;
    QString subSiteDispName;
    qint64 grossTempSiteId = 0;
    QString delimiter;
    QString containerAnatomicSite;
    QString procedureList;
    QString jarStatus; // the one field changed in place (a cassette added to a completed jar)
    bool isGrossingCompletedFromQuorvex = false;
    QString userDisplayName;
    QString grossedUserDisplayName;
    QString jarGrossedDate;

    // Slot n (1 to 33) of the gross attributes.
    const QString& grossAttr(int slot) const { return grossAttrs.at(std::size_t(slot - 1)); }
    QString& grossAttr(int slot) { return grossAttrs.at(std::size_t(slot - 1)); }

    static SpecimenInfoModel fromMap(const QJsonObject& map);
    // In-memory form: gross attributes under "grossAttr<n>", the unit under "grossAttrDimension".
    OrderedJson toMap() const;
    // Save form: gross attributes under "grossattr<n>", the unit under "dimensionUnit".
    OrderedJson toJson() const;
    static SpecimenInfoModel empty() { return {}; }

    bool operator==(const SpecimenInfoModel&) const = default;
};

size_t qHash(const SpecimenInfoModel& model, size_t seed = 0);
