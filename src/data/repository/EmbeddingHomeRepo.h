#pragma once

#include "data/models/CassetteDetailsModel.h"
#include "data/models/UserModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The embedding home's two back-end calls: the cassettes a scanned label finds, and the blocks
// the signed-in user embedded today. Both send the user's organisation and laboratory accounts.
class EmbeddingHomeRepo {
public:
    static inline const QString kScanPath = QStringLiteral("api/v1/embedding/scanacassette");
    static inline const QString kDayListPath = QStringLiteral("api/v1/embedding/getcassettelist");

    virtual ~EmbeddingHomeRepo() = default;

    // The cassettes the label finds (possibly none); nothing when nobody is signed in, the reply
    // is not a success or its cassettes do not read.
    virtual QCoro::Task<std::optional<QList<CassetteDetailsModel>>> getCassetteDetails(QString scanData);
    // The user's blocks of the day; empty on any failure.
    virtual QCoro::Task<QList<CassetteDetailsModel>> getCassetteDetailsByUserId();

    // The account ids of the user's laboratory locations in their stored order, joined by ",".
    static QString labAccountIds(const UserModel& user);
};
