#pragma once

// Pure helpers of the microtomy work state: the add-stains request and the slides' print order.

#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"

#include <QList>
#include <QString>

namespace MicrotomyAreaServices {

AddAdditionalStains mapToAddAdditionalStains(const QList<StainsModel>& stains, const QString& accessionNumber,
                                             qint64 caseId, const QString& caseStatus,
                                             const QString& caseType, qint64 cassetteMaterialId,
                                             qint64 labAccountId, qint64 labOrgId,
                                             const QString& siteDisplayName, qint64 userId,
                                             qint64 cassetteSequence, qint64 specimenMaterialId,
                                             qint64 specimenSequence, const QString& workstationId);

// "C,A,B" -> "A , B & C"; "B,A" -> "A & B"; one name as it is; empty stays empty.
inline QString formatCassetteNumber(const QString& cassettes)
{
    return TestsInfo::formatCassetteNumber(cassettes);
}

// The stains of an order still to send after an unconfirmed one. Each stain of the back end's
// list that was not there before the unconfirmed order (`before`) stands for one stored stain of
// that order (the same test on the same cassettes), which is left out; a stain the cassette
// already held is no proof of the order.
QList<StainsModel> notYetStored(const QList<StainsModel>& ordered, const QList<StainsModel>& unconfirmed,
                                const QList<StainsModel>& before, const QList<StainsModel>& held);

// Stained slides (with a case procedure) first, then unstained ones, each in the given order.
QList<SlideModel> printingOrder(const QList<SlideModel>& slides);

// A freshly loaded slide list with the marks of the slides verified and not yet saved: a reload
// never takes back a verification the technician has just made.
QList<SlideModel> keepVerified(QList<SlideModel> loaded, const QList<SlideModel>& verified);

} // namespace MicrotomyAreaServices
