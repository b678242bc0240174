#include "view/image_popup/bloc/ImagePopUpBloc.h"

#include "data/repository/ImagePopUpRepository.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/Utils.h"
#include "view/image_popup/bloc/ReceivingStationInterface.h"

using namespace image_popup;

ImagePopUpBloc::ImagePopUpBloc(ImagePopUpRepository& repository, ReceivingStationInterface& receiving,
                               QObject* parent)
    : Bloc(ImagePopUpBlocInitial{}, parent), m_repository(repository), m_receiving(receiving)
{
}

void ImagePopUpBloc::on(LoadAttachements event)
{
    ++m_listGeneration;
    if (const ImagePopUpBlocLoaded* current = loaded()) {
        emitState(current->copyWith(event.attachements, std::nullopt));
        return;
    }
    ImagePopUpBlocLoaded next;
    next.attachements = event.attachements;
    emitState(next);
}

QCoro::Task<> ImagePopUpBloc::on(SaveAttachements event)
{
    // The popup offers Save only while the list is loaded.
    if (!loaded())
        co_return;
    const quint64 generation = m_listGeneration;
    ImagePopUpBlocLoaded uploading = loaded()->copyWith(std::nullopt, true);
    uploading.lastUploadFailed = false;
    emitState(uploading);
    const std::optional<ReceivingAttachment> stored = co_await m_repository.saveAttachments(event.attachment);
    if (const ImagePopUpBlocLoaded* current = loaded()) {
        ImagePopUpBlocLoaded next = current->copyWith(std::nullopt, false);
        next.lastUploadFailed = !stored;
        // Appended only to the list it was uploaded for; the station hears of it all the same.
        if (stored && generation == m_listGeneration)
            next.attachements.append(*stored);
        emitState(next);
    }
    if (!stored) {
        Utils::showSnackBar(kSaveFailed);
        co_return;
    }
    if (generation == m_listGeneration)
        m_receiving.addOrRemoveAttachments(*stored, std::nullopt);
}

QCoro::Task<> ImagePopUpBloc::on(ViewAttachmentEvent event)
{
    Utils::showCommonLoadingIndicator();
    const std::optional<QByteArray> bytes =
        co_await m_repository.viewAttachment(event.storageFileId, event.fileName);
    bool opened = false;
    if (bytes) {
        try {
            // Saved under a safe name inside Downloads and opened only when its kind is allowed.
            Utils::saveAndOpenFile(*bytes, event.fileName, event.fileId);
            opened = true;
        } catch (...) {
            Console::line(QStringLiteral("ImagePopUpBloc: "), Console::describe(std::current_exception()));
        }
    }
    if (!opened)
        Utils::showSnackBar(kLoadFailed);
    Utils::closeCommonLoadingIndicator();
}

QCoro::Task<> ImagePopUpBloc::on(DeleteAttachmentEvent event)
{
    Utils::showCommonLoadingIndicator();
    const quint64 generation = m_listGeneration;
    const bool deleted = co_await m_repository.deleteAttachement(event.attachment);
    Utils::closeCommonLoadingIndicator();
    if (!deleted) {
        Utils::showSnackBar(kDeleteFailed);
        co_return;
    }
    const ImagePopUpBlocLoaded* current = loaded();
    // A position means something only in the list it was taken from.
    if (!current || generation != m_listGeneration)
        co_return;
    QList<ReceivingAttachment> list = current->attachements;
    if (event.index >= 0 && event.index < list.size())
        list.removeAt(event.index);
    emitState(current->copyWith(list, false));
    m_receiving.addOrRemoveAttachments(std::nullopt, event.index);
}

void ImagePopUpBloc::on(ResetImagePopUpBlocEvent)
{
    ++m_listGeneration;
    emitState(ImagePopUpBlocInitial{});
}

#include "moc_ImagePopUpBloc.cpp"
