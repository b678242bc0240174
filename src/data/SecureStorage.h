#pragma once

// The platform's secure storage of short named texts: the desktop keyring (SecretServiceStorage).
// Never falls back to a plain-text file: without a secure store every call fails with
// SecureStorageError.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>

class SecureStorageError : public std::runtime_error {
public:
    explicit SecureStorageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    // Nothing stored under the key gives no value.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting a key that holds nothing is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The process's store: the platform's unless a test installed another. Each call through it
    // has a time limit: a store that does not answer in time fails that call with
    // SecureStorageError (the late answer is dropped), so a stalled keyring never holds up the
    // calls queued behind it.
    static SecureStorage& current();
    static void setCurrent(SecureStorage* storage); // nullptr restores the platform's

    // A wipe of every entry is starting: a write still running past its time limit is undone
    // when it lands, so nothing written before the wipe outlives it.
    static void beginWipe();

    static constexpr std::chrono::milliseconds kCallLimit = std::chrono::seconds(10);
    static void setCallLimit(std::chrono::milliseconds limit); // tests shorten it

    static inline const QString kServiceName = QStringLiteral("QuorvexPlus");
};
