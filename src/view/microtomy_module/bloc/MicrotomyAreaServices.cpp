/*
 * Builds the add-stains request, works out which stains still have to be sent, and orders or
 * re-marks slide lists. The functions keep no state and work on the values passed in, so the
 * holder supplies the remembered lists, such as the unconfirmed order and the stains held before
 * it. After an unconfirmed order, notYetStored comes first and its result is what the request
 * should be built from.
 */
#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"

#include <algorithm>
#include <map>

namespace MicrotomyAreaServices {

// Many neighbouring parameters are qint64, so swapped arguments still compile; check the order at
// each call.
AddAdditionalStains mapToAddAdditionalStains(const QList<StainsModel>& stains, const QString& accessionNumber,
                                             qint64 caseId, const QString& caseStatus,
                                             const QString& caseType, qint64 cassetteMaterialId,
                                             qint64 labAccountId, qint64 labOrgId,
                                             const QString& siteDisplayName, qint64 userId,
                                             qint64 cassetteSequence, qint64 specimenMaterialId,
                                             qint64 specimenSequence, const QString& workstationId)
{
    AddAdditionalStains request;
    request.caseId = caseId;
    request.userId = userId;
    request.labAccountId = labAccountId;
    request.labOrgId = labOrgId;
    request.siteDisplayName = siteDisplayName;
    request.caseType = caseType;
    request.caseStatus = caseStatus;
    request.accessionNumber = accessionNumber;
    request.cassetteMaterialId = cassetteMaterialId;
    request.specimenMaterialId = specimenMaterialId;
    request.specimenSequence = specimenSequence;
    request.cassetteSequence = cassetteSequence;
    request.workstationId = workstationId;
    for (const StainsModel& stain : stains)
        request.testsInfo.append(TestsInfo::fromStain(stain, cassetteMaterialId));
    return request;
}

QList<StainsModel> notYetStored(const QList<StainsModel>& ordered, const QList<StainsModel>& unconfirmed,
                                const QList<StainsModel>& before, const QList<StainsModel>& held)
{
    // Cassette names are put in one form first, so "B,A" and "A,B" with the same test count as the
    // same stain.
    const auto key = [](const StainsModel& s) {
        return std::pair{s.testId, formatCassetteNumber(s.cassetteNumber)};
    };
    const auto count = [&key](const QList<StainsModel>& list, const auto& k) {
        return qsizetype(
            std::count_if(list.cbegin(), list.cend(), [&](const StainsModel& s) { return key(s) == k; }));
    };
    std::map<std::pair<qint64, QString>, qsizetype> stored;
    for (const StainsModel& stain : unconfirmed) {
        // Stored copies are the growth from before to held, kept between zero and the number
        // ordered. With 2 unconfirmed, 1 before and 2 held, the result is 1. The lower bound
        // covers a stain that has since gone, the upper one extra copies beyond that order.
        const auto k = key(stain);
        if (!stored.contains(k))
            stored[k] =
                std::min(count(unconfirmed, k), std::max<qsizetype>(0, count(held, k) - count(before, k)));
    }
    QList<StainsModel> out;
    for (const StainsModel& stain : ordered) {
        // A match uses up one stored copy, so of two equal stains with one stored, the first is
        // dropped and the second is sent. Stains outside the unconfirmed order always stay.
        const auto it = stored.find(key(stain));
        if (it != stored.end() && it->second > 0)
            --it->second;
        else
            out.append(stain);
    }
    return out;
}

QList<SlideModel> printingOrder(const QList<SlideModel>& slides)
{
    // Two passes keep the given order within both groups: procedure ids 0, 7, 0, 9 come out as 7,
    // 9, 0, 0.
    QList<SlideModel> ordered;
    for (const SlideModel& slide : slides)
        if (slide.caseProcedureId != 0)
            ordered.append(slide);
    for (const SlideModel& slide : slides)
        if (slide.caseProcedureId == 0)
            ordered.append(slide);
    return ordered;
}

QList<SlideModel> keepVerified(QList<SlideModel> loaded, const QList<SlideModel>& verified)
{
    for (SlideModel& slide : loaded) {
        // A slide that arrives verified keeps its own marks, including the unstained one.
        if (slide.isSlideVerified)
            continue;
        // Labels match whatever their letter case, and the first matching mark wins.
        for (const SlideModel& mark : verified)
            if (mark.slideLabelId.compare(slide.slideLabelId, Qt::CaseInsensitive) == 0) {
                slide = slide.copyWith(
                    {.isSlideVerified = true, .unstainedSlideVerified = mark.unstainedSlideVerified});
                break;
            }
    }
    return loaded;
}

} // namespace MicrotomyAreaServices
