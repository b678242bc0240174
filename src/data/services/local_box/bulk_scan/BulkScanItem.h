#pragma once

// One slide of bulk scanning, as the back end lists it and as the encrypted local box keeps it.

#include "data/models/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <utility>

struct BulkScanItem {
    qint64 caseId = 0;
    QString accessionNumber;
    QString pathologist;
    QString facilityName;
    QString cPTCodes;
    qint64 jarMaterialId = 0;
    QString jarSequence;
    QString jarSequenceLabel;
    qint64 cassetteMaterialId = 0;
    QString cassetteSequence;
    qint64 slideMaterialId = 0;
    QString slideSequence;
    QString slideSequenceLabel;
    QString blocksPerJar;
    qint64 caseProcedureId = 0;
    QString procedureName;
    bool isPreviousStateValidated = false;
    bool isDigitalSlide = false;
    bool isIsolated = false;
    bool isSlideVerified = false;
    QString isPriority; // read from "priority", written as "isPriority"
    QString pathologistFontColor;
    QString pathologistBackgroundColor;
    QString displayLabel;
    qint64 jars = 0;
    qint64 slidesCount = 0;
    qint64 verifiedSlides = 0;
    QString isolateReason;
    std::optional<QDateTime> createdAt;
    qint64 pathUserId = 0;
    qint64 pathAccountId = 0;
    bool isBarCodeMisMatch = false;
    bool isDuplicateSlide = false;
    bool isDigitalPathEnabled = true;
    QString overrideReason;

    static constexpr int kFieldCount = 35;

    // Throws JsonReadError when a required key is missing, null or of another type.
    static BulkScanItem fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    // A copy; one without a creation time gets the current local time.
    BulkScanItem copy() const;
    BulkScanItem copyWith(const std::optional<QDateTime>& created) const;

    // Record key → column title of the bulk table, in column order.
    static QList<std::pair<QString, QString>> tableHeaders();

    bool operator==(const BulkScanItem&) const = default;
};

// Only QStrings, numbers and a date-time: a list of thousands grows by moving bytes, not records.
Q_DECLARE_TYPEINFO(BulkScanItem, Q_RELOCATABLE_TYPE);
