#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"

#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"

namespace GrossingScreenRules {

namespace {
QString firstStatus(const CaseMaterialInfoModel& cassette)
{
    return cassette.materialDetails.isEmpty() ? QString()
                                              : cassette.materialDetails.first().verificationStatus.toLower();
}
} // namespace

QString wedgeText(const QString& code)
{
    QString text = code;
    text.replace(QLatin1Char(':'), QLatin1Char(';'));
    text.replace(QLatin1Char('_'), QLatin1Char('-'));
    return text.trimmed();
}

// A skipped cassette is not verified: it can still be scanned, and only the counted rule of the
// Finish button lets it pass unverified.
bool isVerified(const CaseMaterialInfoModel& cassette)
{
    return firstStatus(cassette) == QStringLiteral("verified");
}

bool isSkipped(const CaseMaterialInfoModel& cassette)
{
    return firstStatus(cassette) == QStringLiteral("skipped verification");
}

bool allLiveVerified(const QList<CaseMaterialInfoModel>& cassettes)
{
    for (const CaseMaterialInfoModel& c : cassettes)
        if (GrossingViewRules::isLive(c) && !isVerified(c))
            return false;
    return true;
}

bool completedAndVerified(const QList<CaseMaterialInfoModel>& cassettes, const SpecimenInfoModel& jar)
{
    if (!jar.isGrossingCompletedFromQuorvex)
        return false;
    for (const CaseMaterialInfoModel& c : cassettes)
        if (GrossingViewRules::isLive(c) && !isSkipped(c) && !isVerified(c))
            return false;
    return true;
}

QString jarLabel(const QString& accessionNumber, const SpecimenInfoModel& jar)
{
    return accessionNumber + jar.delimiter + jar.sequenceLabel;
}

bool isLabelOfJar(const QString& scan, const QString& ownLabel, const QString& delimiter)
{
    if (delimiter.isEmpty())
        return false;
    const QStringList parts = scan.split(delimiter);
    const QStringList own = ownLabel.split(delimiter);
    if (parts.size() <= own.size())
        return false;
    for (qsizetype i = 0; i < own.size(); ++i)
        if (parts.at(i).compare(own.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

Verification verifyCassette(const QList<CaseMaterialInfoModel>& cassettes, const QString& scan,
                            const ScanContext& context)
{
    const QString wanted = scan.trimmed().toLower();
    int index = -1;
    for (qsizetype i = 0; i < cassettes.size(); ++i)
        if (cassettes.at(i).labelId.trimmed().toLower() == wanted) {
            index = int(i);
            break;
        }
    if (context.siteNotSubmitted && index >= 0)
        return {Outcome::siteNotSubmitted, index};
    if (wanted.isEmpty())
        return {Outcome::emptyScan, -1};
    if (index < 0) {
        if (!context.grossingLoaded)
            return {Outcome::nothing, -1};
        const QString own = jarLabel(context.accessionNumber, context.jar);
        if (context.jars == 1 && wanted == context.accessionNumber.toLower())
            return {Outcome::jarAlreadyOpened, -1};
        if (wanted == own.toLower())
            return {Outcome::jarAlreadyOpened, -1};
        if (isLabelOfJar(scan.trimmed(), own, context.jar.delimiter))
            return {Outcome::wrongCassette, -1};
        return {Outcome::otherJar, -1};
    }
    return {isVerified(cassettes.at(index)) ? Outcome::alreadyVerified : Outcome::verified, index};
}

CaseMaterialInfoModel markedVerified(const CaseMaterialInfoModel& cassette)
{
    if (cassette.materialDetails.isEmpty())
        return cassette;
    MaterialDetailModel::Changes verified;
    verified.verificationStatus = QStringLiteral("Verified");
    CaseMaterialInfoModel::Changes details;
    details.materialDetails = QList<MaterialDetailModel>{cassette.materialDetails.first().copyWith(verified)};
    return cassette.copyWith(details);
}

std::optional<bool> finishButton(const QList<CaseMaterialInfoModel>& formCassettes, const QString& caseStatus,
                                 const SpecimenInfoModel& jar, bool siteNotSubmitted)
{
    const bool allVerified = allLiveVerified(formCassettes);
    int counted = 0;
    bool allCountedVerified = true;
    for (const CaseMaterialInfoModel& c : formCassettes) {
        if (!GrossingViewRules::isLive(c) || isSkipped(c))
            continue;
        ++counted;
        allCountedVerified = allCountedVerified && isVerified(c);
    }
    const QString status = caseStatus.toLower();
    if (status == QStringLiteral("grossing")) {
        if (jar.jarStatus.toLower() != QStringLiteral("grossing completed") &&
            (allVerified || siteNotSubmitted))
            return allVerified;
        return std::nullopt;
    }
    if (allVerified || (allCountedVerified && counted > 0) ||
        (jar.isGrossingCompletedFromQuorvex && counted == 0))
        return true;
    return std::nullopt;
}

bool nextJarFinish(bool autoFinish, bool siteNotSubmitted, bool allVerified)
{
    if (!autoFinish)
        return false;
    return siteNotSubmitted || allVerified;
}

std::optional<QString> badgeText(qint64 count)
{
    if (count <= 0)
        return std::nullopt;
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString leaveQuestion(int currentPage)
{
    if (currentPage == 6)
        return QStringLiteral("Your changes will be discarded. Do you wish to continue?");
    return QStringLiteral("You have modified the data on this page. Do you wish to save these changes? ");
}

YesAction yesAction(int currentPage)
{
    switch (currentPage) {
    case 2:
    case 3:
        return YesAction::saveQA;
    case 6:
        return YesAction::discardAttachment;
    default:
        return YesAction::saveDirty;
    }
}

bool noMoves(int currentPage)
{
    return currentPage != 6;
}

} // namespace GrossingScreenRules
