// The settings file as the application reads it at start: any text gives a configuration or a
// refusal with a message, never a crash.

#include "data/AppConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    QString error;
    // CA files named in the input are looked up under a folder that does not exist.
    const auto config =
        AppConfig::fromJson(doc.object(), QStringLiteral("/nonexistent-quorvex-fuzz"), &error);
    if (!config && error.isEmpty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
