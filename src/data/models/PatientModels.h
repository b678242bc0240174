/*
 * Declares value types that hold each record whole: a patient contains an Insurance, which
 * contains three InsuranceModel values, with no pointers between them. Copying a patient therefore
 * copies its insurances, and comparing two patients compares these as well. The qHash overloads
 * let the types serve as keys in QHash and QSet. OrderInfoModel is independent of the others and
 * has its own pair of map and text conversions.
 */
#pragma once

// Patient demographics, insurances and the order information of a case.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

struct InsuranceModel {
    qint64 subscriberId = 0;
    qint64 patientId = 0;
    QString relationship;
    QString payor;
    QString lastName;
    QString firstName;
    QString middleName;
    // Dates are kept as text and compared as such: "1/2/1980" and "01/02/1980" are different
    // values to operator==.
    QString dob;
    QString gender;
    QString billingType;
    QString policy;
    QString group;
    QString patientPolicy;
    QString claimFillingIndicatorCode;
    QString groupPlan;
    QString planType;
    QString responsibilityCode;
    QString insuranceCode;
    QString suffix;
    QString insuranceTypeCode;
    QString completeAddress;

    static InsuranceModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // Compares all members in order of declaration, so a new field takes part at once, while the
    // qHash in the source has to be extended by hand.
    bool operator==(const InsuranceModel&) const = default;
};
size_t qHash(const InsuranceModel& insurance, size_t seed = 0);

// The slots are plain members, so an absent insurance has no state of its own: an unfilled slot is
// an InsuranceModel with zero ids and null strings.
struct Insurance {
    InsuranceModel primaryInsurance;
    InsuranceModel secondaryInsurance;
    InsuranceModel tertiaryInsurance;

    static Insurance fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const Insurance&) const = default;
};
size_t qHash(const Insurance& insurance, size_t seed = 0);

struct PatientInformationModel {
    qint64 patientId = 0;
    QString patientFirstName;
    QString patientLastName;
    QString middleInitials;
    QString formattedFullName;
    QString dob;
    QString gender;
    QString phoneNumber;
    QString emailId;
    QString address;
    QString emrNumber;
    QString address2;
    QString zip;
    QString state;
    QString city;
    QString ssn; // kept as read; never put into a log or a text form
    QString homePhone;
    QString workPhone;
    QString cellPhone;
    QString pmspws;
    QString ethnicity;
    QString sexualOrientation;
    QString race;
    QString suffix;
    QString countryCode;
    QString completeAddress;
    QString guarantorRelationship;
    QString guarantorLastName;
    QString guarantorFirstName;
    QString guarantorMiddleName;
    QString guarantorHomePhone;
    QString guarantorMobile;
    QString guarantorWorkphone;
    QString guarantorAddress;
    QString guarantorSuffix;
    Insurance insurance;

    static PatientInformationModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    // A text form safe for diagnostics: the SSN is masked.
    QString toString() const;

    // Reaches into the nested insurances, so two patients that differ only in a tertiary policy
    // number are unequal.
    bool operator==(const PatientInformationModel&) const = default;
};
size_t qHash(const PatientInformationModel& patient, size_t seed = 0);

// The case information panel. A map record: fromMap/toMap, and JSON text through fromJson/toJson.
struct OrderInfoModel {
    QString caseTypeDisplayName;
    QString orderingPhysician;
    QString orderingFacility;
    QString collectionDate;
    QString receivedDate;
    QString referringPhysician;
    qint64 jars = 0;
    QString labCaseNumber;
    QString referringPhysicianFaxNo;
    QString collectionMethod;
    QString ICD10;
    QString trackingNumber;
    bool copyReport = false;
    QString billTo;
    QString encounter;
    QString sendInLaboratory;
    QString clinicalInfo;
    QString specialInstructions;
    QString psa;
    QString clinicalStage;
    QString surveillance;
    QString status;
    QString priority;

    static OrderInfoModel fromMap(const QJsonObject& map);
    // Expects JSON text; an object already parsed goes to fromMap.
    static OrderInfoModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    bool operator==(const OrderInfoModel&) const = default;
};
size_t qHash(const OrderInfoModel& order, size_t seed = 0);
