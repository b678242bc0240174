/*
 * Keeps a few named texts and true/false values in one QSettings store that the program shares
 * through instance(). settings() opens the store on first use, so no call has to come before
 * another. Getters read through text() or flag(), which check the stored type; setters go through
 * store(), which skips unchanged values, writes to disk and then narrows the file's permissions.
 * One flag is also cached outside the store, so reload() has to drop both.
 */
#include "data/SharedPref.h"

#include <QFile>
#include <QSettings>

SharedPref& SharedPref::instance()
{
    static SharedPref prefs;
    return prefs;
}

// Both are defined here because destroying the unique_ptr needs the full QSettings type, which the
// header only declares.
SharedPref::SharedPref() = default;
SharedPref::~SharedPref() = default;

namespace {

// The preferences name the workstation and its laboratory: the file is the user's alone.
void keepPrivate(const QSettings& s)
{
    const QString file = s.fileName();
    // setPermissions replaces the whole set, so group and others lose any access they had. Where
    // the store is not a file, as with the Windows registry, no such path exists and nothing is
    // done.
    if (QFile::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                        QFileDevice::WriteUser);
}

} // namespace

void SharedPref::init()
{
    keepPrivate(settings());
}

void SharedPref::reload()
{
    m_settings.reset();
    m_hoopersPreference.reset();
}

QSettings& SharedPref::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("com.example"), QStringLiteral("CorvaLog"));
    return *m_settings;
}

std::optional<QString> SharedPref::text(const QString& key)
{
    const QVariant value = settings().value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw SharedPrefError(QStringLiteral("Preference \"%1\" is not a text").arg(key));
    return value.toString();
}

std::optional<bool> SharedPref::flag(const QString& key)
{
    const QVariant value = settings().value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Stores that keep texts only give the flag back as "true" or "false".
    if (value.typeId() == QMetaType::QString) {
        // The match is exact and case-sensitive: a stored text "True" or "1" falls through to the
        // throw below.
        if (value.toString() == QLatin1String("true"))
            return true;
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    throw SharedPrefError(QStringLiteral("Preference \"%1\" is not a flag").arg(key));
}

void SharedPref::store(const QString& key, const QVariant& value)
{
    QSettings& s = settings();
    // Every write waits for the disk: a value the file already holds is not written again. After
    // a failed write the settings hold values the file may not.
    const QVariant held = s.value(key);
    // A missing key gives an invalid QVariant, whose type differs from that of a text or a flag,
    // so its first value is written. A flag that came back as the text "true" differs in type from
    // the bool true and is written again too.
    if (!m_writeFailed && held.typeId() == value.typeId() && held == value)
        return;
    s.setValue(key, value);
    s.sync();
    m_writeFailed = s.status() != QSettings::NoError;
    if (m_writeFailed)
        throw SharedPrefError(QStringLiteral("Preference \"%1\" could not be written").arg(key));
    // Writing can create or replace the file, so the permissions are set after it and not before.
    keepPrivate(s);
}

std::optional<QString> SharedPref::getLaboratory()
{
    return text(kLaboratory);
}

std::optional<QString> SharedPref::getWorkStationId()
{
    return text(kWorkStationId);
}

std::optional<QString> SharedPref::getModuleName()
{
    return text(kModuleKey);
}

std::optional<QString> SharedPref::getPrintingAgentId()
{
    return text(kPrintAgentIdKey);
}

std::optional<QString> SharedPref::getPrintConfiguration()
{
    return text(kPrintConfigurationKey);
}

std::optional<bool> SharedPref::getCaseAssemblyScanMode()
{
    return flag(kCaseAssemblyScanMode);
}

bool SharedPref::gethoopersPreference()
{
    // A missing key is cached as false as well. When flag() throws, nothing is cached and the next
    // call reads the store again.
    if (!m_hoopersPreference)
        m_hoopersPreference = flag(kHoopersPreference).value_or(false);
    return *m_hoopersPreference;
}

void SharedPref::setLaboratory(const std::optional<UserLocationModel>& laboratory)
{
    store(kLaboratory, laboratory ? laboratory->toJson() : QString(QLatin1String("")));
}

void SharedPref::setWorkStationId(const QString& workStationId)
{
    store(kWorkStationId, workStationId);
}

void SharedPref::setModuleName(ModuleName module)
{
    store(kModuleKey, moduleNameToString(module));
}

void SharedPref::setPrintingAgentId(const QString& agentId)
{
    store(kPrintAgentIdKey, agentId);
}

void SharedPref::setPrintConfiguration(const QString& configuration)
{
    store(kPrintConfigurationKey, configuration);
}

void SharedPref::setCaseAssemblyScanMode(bool caseMode)
{
    store(kCaseAssemblyScanMode, caseMode);
}

void SharedPref::sethoopersPreference(bool useMagazines)
{
    // Without this, a flag that was read earlier would keep its old cached value until reload().
    m_hoopersPreference = useMagazines;
    store(kHoopersPreference, useMagazines);
}

const QString SharedPref::kLaboratory = QStringLiteral("laboratory");
const QString SharedPref::kWorkStationId = QStringLiteral("WorkStationId");
const QString SharedPref::kModuleKey = QStringLiteral("ModuleKey");
const QString SharedPref::kCaseAssemblyScanMode = QStringLiteral("caseAssemblyScanMode");
const QString SharedPref::kHoopersPreference = QStringLiteral("hoopersPreference");
const QString SharedPref::kPrintAgentIdKey = QStringLiteral("PrintAgentIdKey");
const QString SharedPref::kPrintConfigurationKey = QStringLiteral("PrintConfigurationKey");
