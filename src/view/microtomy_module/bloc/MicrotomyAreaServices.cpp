#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"

#include <algorithm>

namespace MicrotomyAreaServices {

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
                                const QList<StainsModel>& held)
{
    const auto same = [](const StainsModel& a, const StainsModel& b) {
        return a.testId == b.testId &&
               formatCassetteNumber(a.cassetteNumber) == formatCassetteNumber(b.cassetteNumber);
    };
    QList<StainsModel> out;
    for (const StainsModel& stain : ordered) {
        const auto matches = [&](const StainsModel& other) { return same(stain, other); };
        const bool wasSent = std::any_of(unconfirmed.cbegin(), unconfirmed.cend(), matches);
        if (!wasSent || std::none_of(held.cbegin(), held.cend(), matches))
            out.append(stain);
    }
    return out;
}

QList<SlideModel> printingOrder(const QList<SlideModel>& slides)
{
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
        if (slide.isSlideVerified)
            continue;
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
