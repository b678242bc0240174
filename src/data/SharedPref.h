#pragma once

// The workstation's preferences: plain values kept across runs and sign-outs (the laboratory,
// the workstation id, the station, the case-assembly scan mode, magazine printing and the chosen
// print agent and service). Sign-out does not touch them.
//
// Calls are synchronous: the platform store answers from memory and writes through at once.
// Nothing is caught here: a failed write, or a stored value of another type than the key's,
// throws SharedPrefError to the caller.

#include "data/models/ModuleName.h"
#include "data/models/UserModel.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

class SharedPrefError : public std::runtime_error {
public:
    explicit SharedPrefError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class SharedPref {
public:
    static SharedPref& instance();

    // Defined in the .cpp: an inline QString costs start-up code in every file that includes it.
    static const QString kLaboratory;
    static const QString kWorkStationId;
    static const QString kModuleKey;
    static const QString kCaseAssemblyScanMode;
    static const QString kHoopersPreference;
    static const QString kPrintAgentIdKey;
    static const QString kPrintConfigurationKey;

    // Loads the platform store once; every operation does it first when needed.
    void init();

    // The laboratory as the JSON text of a UserLocationModel; "" once cleared.
    std::optional<QString> getLaboratory();
    std::optional<QString> getWorkStationId();
    std::optional<QString> getModuleName(); // the name of a ModuleName value
    std::optional<QString> getPrintingAgentId();
    std::optional<QString> getPrintConfiguration();
    // True: case mode; false: bulk mode; nothing when never switched.
    std::optional<bool> getCaseAssemblyScanMode();
    // Whether cassette printing uses magazines; false when never set. Cached after the first read.
    bool gethoopersPreference();

    void setLaboratory(const std::optional<UserLocationModel>& laboratory); // nothing stores ""
    void setWorkStationId(const QString& workStationId);
    void setModuleName(ModuleName module);
    void setPrintingAgentId(const QString& agentId);
    void setPrintConfiguration(const QString& configuration);
    void setCaseAssemblyScanMode(bool caseMode);
    void sethoopersPreference(bool useMagazines);

    // Drops the loaded store and the cached flag, so the next call reads the platform store anew.
    void reload();

private:
    SharedPref();
    ~SharedPref();

    QSettings& settings();
    std::optional<QString> text(const QString& key);
    std::optional<bool> flag(const QString& key);
    void store(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
    std::optional<bool> m_hoopersPreference;
    bool m_writeFailed = false;
};
