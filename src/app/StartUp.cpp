#include "app/StartUp.h"

#include "data/SharedPref.h"
#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"
#include "utils/Console.h"
#include "utils/TempFolder.h"

namespace StartUp {

QCoro::Task<> prepareStores()
{
    co_await LocalBoxService::initialize();
    BoxStore::registerAdapter<BulkScanItem>(std::make_shared<const BulkScanItemAdapter>());
    co_await LocalBoxService::initializeKeyEncryption();
    // Bulk-scan data never outlives a run.
    LocalBoxService::deleteQuietly(LocalBoxService::kBulkScanBox);
    co_await LocalBoxService::openEncryptedBox2<BulkScanItem>();
    SharedPref::instance().init();
}

} // namespace StartUp

void StartUp::afterEventLoop()
{
    AudioRecorderServices::stopRecording();
    AudioRecorderServices::setDevice(nullptr);
    AudioPlayback::setDevice(nullptr);
    try {
        Utils::prepareTempFolder();
    } catch (...) {
        Console::line(QStringLiteral("Temporary folder: "), Console::describe(std::current_exception()));
    }
}
