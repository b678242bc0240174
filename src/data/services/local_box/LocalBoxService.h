#pragma once

// Prepares the encrypted local box store at start-up: its folder, the box key kept hex-encoded
// in the secure storage, the per-run secret that turns slide labels into entry keys, and the
// bulk-scan box, which is deleted and opened empty at every start.

#include "data/services/local_box/LocalBox.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

class LocalBoxService {
public:
    static inline const QString kStoreFolder = QStringLiteral("com.example\\CorvaLog");
    static inline const QString kBulkScanBox = QStringLiteral("bulk_scan_box");
    static inline const QString kKeyEntry = QStringLiteral("box_encryption_key");
    static inline const QString kFallbackWarning =
        QStringLiteral("Warning: Could not access secure storage. Attempting fallback storage.");
    static inline const QString kKeyRequired =
        QStringLiteral("Failed to initialize encryption. Secure storage is required.");
    static inline const QString kNotInitialized =
        QStringLiteral("Key encryption not initialized. Call _initializeKeyEncryption first.");

    // Resolves and creates the store folder and points the box store at it.
    static QCoro::Task<> initialize();
    // The folder for a configured value: "%APPDATA%" is replaced by the variable (or dropped in
    // favour of the application-support folder), an absolute path stays, anything else goes under
    // the variable's folder or the application-support folder.
    static QString resolveStoreFolder(const QString& configured, const std::optional<QString>& appData,
                                      const QString& appSupportDir);

    // Reads or creates the box key and draws this run's entry-key secret; once per process.
    static QCoro::Task<> initializeKeyEncryption();

    // Deletes the box from disk and opens it empty, encrypted under the box key.
    template <class T> static QCoro::Task<Box<T>*> openEncryptedBox2()
    {
        const QByteArray key = co_await getEncryptionKey();
        deleteQuietly(kBulkScanBox);
        Box<T>* box = nullptr;
        try {
            box = &BoxStore::openBox<T>(kBulkScanBox, key);
        } catch (const BoxError&) {
            deleteQuietly(kBulkScanBox);
            box = &BoxStore::openBox<T>(kBulkScanBox, key);
        }
        // Even a file that could not be deleted comes up empty.
        box->clear();
        // From here on the bulk source's worker thread writes it.
        box->releaseWriter();
        co_return box;
    }

    // The entry key of a label: the same text for the same label during one run, another after a
    // restart. Throws BoxError before initializeKeyEncryption.
    static QString encryptKeySync(const QString& label);
    // As encryptKeySync, but a key that cannot be made throws BoxError instead of falling back to
    // the hash (bulk scanning: a write without a proper key fails).
    static QString encryptKeyStrict(const QString& label);
    // Multiplicative hash (factor 31 over UTF-16 code units, 64-bit wrapping) as hex text.
    static QString hashKey(const QString& text);

    // Deletes a box's files; failures are ignored.
    static void deleteQuietly(const QString& boxName);

    // Closes every box and forgets this run's secret, as when the process ends.
    static void reset();

private:
    // The 32-byte box key; a missing entry gets a new one, a damaged one is replaced.
    static QCoro::Task<QByteArray> getEncryptionKey();
};
