#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// One note written on a case ("caseNotes" of every station's case load).
struct CaseNoteModel {
    qint64 caseId = 0;
    qint64 userId = 0;
    QString notes; // HTML
    QString userName;
    QString auditDateTime;

    static CaseNoteModel fromMap(const QJsonObject& map);

    bool operator==(const CaseNoteModel&) const = default;
};

size_t qHash(const CaseNoteModel& model, size_t seed = 0);
