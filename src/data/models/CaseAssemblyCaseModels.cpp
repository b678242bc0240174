/*
 * Reads a case with its specimens, tags and notes from JSON, derives changed copies of it and
 * counts its verified slides. A case is built by fromJson() and then replaced rather than edited:
 * copyWith() returns a new value and leaves the source as it was. The slide record below goes the
 * other way and is only written to JSON.
 */
#include "data/models/CaseAssemblyCaseModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

CaseModel CaseModel::fromJson(const QJsonObject& map)
{
    CaseModel c;
    c.caseId = json::integer(map, u"caseId"_s);
    c.caseType = json::string(map, u"caseType"_s);
    c.caseStatus = json::string(map, u"caseStatus"_s);
    c.labOrgId = json::integer(map, u"labOrgId"_s);
    c.labAccountId = json::integer(map, u"labAccountId"_s);
    c.ofAccountId = json::integer(map, u"ofAccountId"_s);
    c.caseTypeDisplayName = json::string(map, u"caseTypeDisplayName"_s);
    c.patientId = json::integer(map, u"patientId"_s);
    c.patientName = json::string(map, u"patientName"_s);
    c.dob = json::string(map, u"dob"_s);
    c.accessionNumber = json::string(map, u"accessionNumber"_s);
    c.priority = json::string(map, u"priority"_s);
    c.delimiter = json::string(map, u"delimiter"_s);
    c.totalSlidesCount = json::integer(map, u"totalSlidesCount"_s);
    c.completedSlidesCount = json::integer(map, u"completedSlidesCount"_s);
    c.pathologistName = json::string(map, u"pathologistName"_s);
    c.pathologistLocation = json::string(map, u"pathologistLocation"_s);
    c.physicianName = json::string(map, u"physicianName"_s);
    c.physicianLocation = json::string(map, u"physicianLocation"_s);
    // Each of the three lists passes the function that reads one element, so a new field of a
    // specimen, tag or note is read in that type and not here.
    c.specimens = json::requireObjectList<Specimen>(map, u"specimens"_s, &Specimen::fromJson);
    c.caseTags = json::requireObjectList<CaseTagModel>(map, u"caseTags"_s, &CaseTagModel::fromMap);
    c.caseNotes = json::requireObjectList<CaseNoteModel>(map, u"caseNotes"_s, &CaseNoteModel::fromMap);
    c.pathologistId = json::integer(map, u"pathologistId"_s);
    c.physicianId = json::integer(map, u"physicianId"_s);
    c.pathAccountId = json::integer(map, u"pathAccountId"_s);
    c.facilityState = json::string(map, u"facilityState"_s);
    c.isDigitalPathEnabled = json::boolean(map, u"isDigitalPathEnabled"_s);
    c.services = json::string(map, u"services"_s);
    return c;
}

CaseModel CaseModel::copyWith(const Changes& changes) const
{
    CaseModel c = *this;
    // An unset optional keeps the current value, while a set one is taken even if it holds 0 or an
    // empty list: Changes with an empty specimens list clears the specimens. Fields outside
    // Changes, such as caseId, are carried over unchanged.
    c.pathAccountId = changes.pathAccountId.value_or(pathAccountId);
    c.pathologistId = changes.pathologistId.value_or(pathologistId);
    c.pathologistLocation = changes.pathologistLocation.value_or(pathologistLocation);
    c.pathologistName = changes.pathologistName.value_or(pathologistName);
    c.specimens = changes.specimens.value_or(specimens);
    return c;
}

QString CaseModel::getVerifiedSlidesCountString() const
{
    // A slide counts once even when both of its marks are set. With three slides, one marked
    // isNewlyVerified, one marked both ways and one unmarked, the count is 2.
    qint64 verified = 0;
    for (const Specimen& specimen : specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (slide.isNewlyVerified || slide.isSlideVerified)
                    ++verified;
    // The total is the totalSlidesCount read with the case, not the number of slides walked above.
    // A case without specimens and a total of 12 therefore gives "0/12".
    return QString::number(verified) + u'/' + QString::number(totalSlidesCount);
}

OrderedJson SaveSlideinfoModal::toJson() const
{
    // The values go out as they are held, with no check here: the caller must already have set
    // isDigitalSlide and isIsolated to 1 or 0.
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"slideMaterialId"_s, slideMaterialId);
    out.insert(u"pathUserId"_s, pathUserId);
    out.insert(u"pathAccountId"_s, pathAccountId);
    out.insert(u"isDigitalSlide"_s, isDigitalSlide);
    out.insert(u"isIsolated"_s, isIsolated);
    out.insert(u"isolateReason"_s, isolateReason);
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"jarSequenceLabel"_s, jarSequenceLabel);
    out.insert(u"cassetteSequence"_s, cassetteSequence);
    out.insert(u"slideSequence"_s, slideSequence);
    return out;
}
