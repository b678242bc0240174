#include "view/verification_module/bloc/VerificationLayout.h"

#include "data/models/JsonRead.h"
#include "utils/DisplayHelpers.h"
#include "view/navbar/bloc/NavbarBadge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace VerificationLayout {

namespace {

ItemKind kindOf(FormFieldType type)
{
    switch (type) {
    case FormFieldType::checkBox:
        return ItemKind::checkBox;
    case FormFieldType::keyValue:
        return ItemKind::keyValue;
    case FormFieldType::heading:
        return ItemKind::heading;
    default:
        return ItemKind::empty;
    }
}

Item itemOf(const QJsonValue& value)
{
    if (!value.isObject())
        throw JsonReadError(u"a verification field is not an object"_s);
    FormFieldSetting field = FormFieldSetting::verificationfromMap(value.toObject());
    const ItemKind kind = kindOf(field.formFieldType);
    return Item{std::move(field), kind};
}

Layout errorPanel()
{
    return Layout{Layout::Outcome::error, {}};
}

} // namespace

Layout jsondecode(const std::optional<AccountCaseTypeConfig>& config)
{
    if (!config)
        return errorPanel();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(config->jsonConfig.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Layout{};
    try {
        if (!document.isObject() || !document.object().value(u"desktop"_s).isArray())
            return errorPanel();
        Layout layout{Layout::Outcome::rows, {}};
        for (const QJsonValue& entry : document.object().value(u"desktop"_s).toArray()) {
            const QJsonValue row = entry.toObject().value(u"row"_s);
            if (!entry.isObject() || !row.isArray() || row.toArray().isEmpty())
                return errorPanel();
            const QJsonArray fields = row.toArray();
            Row built;
            if (fields.size() > 1)
                for (const QJsonValue& field : fields)
                    built.items.append(itemOf(field));
            else
                built.items.append(itemOf(fields.first()));
            layout.rows.append(built);
        }
        return layout;
    } catch (const JsonReadError&) {
        return errorPanel();
    }
}

QString headingText(const QString& key, const VerificationJarInformation& jar)
{
    if (key != u"sitename"_s)
        return QString();
    static const QRegularExpression select(u"select"_s, QRegularExpression::CaseInsensitiveOption);
    return QString(jar.siteName).replace(select, u" "_s);
}

QString keyValueText(const QString& key, const VerificationJarInformation& jar)
{
    const QString k = key.toLower();
    if (k == u"cassettes"_s)
        return QString::number(jar.cassetteCount);
    QString text;
    if (k == u"rule out"_s)
        text = jar.ruleOuts;
    else if (k == u"notes"_s)
        text = jar.siteNotes;
    else if (k == u"stains"_s)
        text = jar.stains;
    else if (k == u"findings"_s)
        text = jar.findings;
    else
        return kNotAvailable;
    return Utils::isValidString(text).value_or(kNotAvailable);
}

bool isStainsKey(const QString& key)
{
    return key.toLower() == u"stains"_s;
}

bool checkBoxValue(const QString& heading, const VerificationJarInformation& jar)
{
    const QString h = heading.toLower();
    if (h == kMargins)
        return jar.siteMargins;
    if (h == kSiteNotSubmitted)
        return jar.siteNotSubmitted;
    return false;
}

bool isSiteNotSubmittedKey(const QString& key)
{
    return key.toLower() == kSiteNotSubmitted;
}

bool isMarginsKey(const QString& key)
{
    return key.toLower() == kMargins;
}

bool checkBoxHidden(const QString& key, bool hideSiteNotSubmitted)
{
    return hideSiteNotSubmitted && isSiteNotSubmittedKey(key);
}

JarColour jarColour(const VerificationJarInformation& jar)
{
    if (jar.siteNotSubmitted)
        return JarColour::grey;
    return jar.isJarVerified ? JarColour::green : JarColour::lightBlue;
}

QString jarsHeader(const QList<VerificationJarInformation>& jars)
{
    const auto verified =
        std::count_if(jars.begin(), jars.end(), [](const auto& j) { return j.isJarVerified; });
    return u"Jar(s) %1/%2"_s.arg(verified).arg(jars.size());
}

std::optional<int> scannedJarIndex(const QString& scanData, const CaseInfoModelVM& caseInfo,
                                   const QList<VerificationJarInformation>& jars)
{
    const QString delimiter = caseInfo.delimiter;
    if (delimiter.isEmpty() || !scanData.contains(delimiter))
        return std::nullopt;
    // The accession number may hold the delimiter itself (S26-3 with "-"): alone it names no jar,
    // and after it the rest is the jar's label.
    const QString accession = caseInfo.accessionNumber.trimmed();
    const QString scan = scanData.trimmed();
    if (!accession.isEmpty() && scan.compare(accession, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QString lowered = scanData.toLower();
    QString label = lowered.mid(lowered.lastIndexOf(delimiter.toLower()) + delimiter.size());
    if (!accession.isEmpty() && scan.startsWith(accession + delimiter, Qt::CaseInsensitive))
        label = scan.mid(accession.size() + delimiter.size()).toLower();
    for (qsizetype i = 0; i < jars.size(); ++i)
        if (jars.at(i).sequenceLabel.toLower() == label)
            return int(i);
    return std::nullopt;
}

QString counterText(qsizetype count)
{
    return count > 100 ? u"99+"_s : QString::number(count);
}

std::optional<QString> badgeText(qint64 count)
{
    return navbarBadgeText(count);
}

bool isAllJarVerified(int navBarIndex, const VerificationAreaLoaded& area)
{
    if (navBarIndex != 0 || !area.jars || !area.caseInfo || area.caseInfo->verificationStatus)
        return false;
    return std::all_of(area.jars->begin(), area.jars->end(), [](const VerificationJarInformation& j) {
        return j.isJarVerified || j.siteNotSubmitted;
    });
}

} // namespace VerificationLayout
