#include "view/case_images/bloc/CaseImagesBloc.h"

#include "data/repository/CaseImagesRepo.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/Utils.h"
#include "view/navbar/bloc/NavbarBloc.h"

CaseImagesBloc::CaseImagesBloc(CaseImagesRepo& repo, NavbarBloc& navbar, QObject* parent)
    : Bloc(CaseImagesInitial{}, parent), m_repo(repo), m_navbar(navbar)
{
}

QCoro::Task<> CaseImagesBloc::on(GetAttachmentsCommonEvent event)
{
    const quint64 load = ++m_latestLoad;
    m_caseId = event.caseId;
    if (!event.isAddImage)
        Utils::showCommonLoadingIndicator();
    emitState(CaseImagesInitial{});
    const auto list = co_await m_repo.fetchAttachments(event.caseId, CaseImagesRepo::stationSubCategory());
    if (load == m_latestLoad) {
        CaseImagesLoaded next;
        next.caseImages = list.value_or(QList<CaseSupplementalsModel>());
        next.imageCount = next.caseImages.size();
        emitState(next);
    }
    m_navbar.add(GetCaseAttributeCount{event.caseId});
    if (!event.isAddImage)
        Utils::closeCommonLoadingIndicator();
}

QCoro::Task<> CaseImagesBloc::on(ViewAttachmentCommonEvent event)
{
    Utils::showCommonLoadingIndicator();
    const std::optional<QByteArray> bytes =
        co_await m_repo.viewAttachment(event.basePath, event.filePath, event.attachmentName);
    bool opened = false;
    if (bytes) {
        try {
            // Saved under a safe name inside Downloads and opened only when its kind is allowed.
            Utils::saveAndOpenFile(*bytes, event.attachmentName, event.fileId);
            opened = true;
        } catch (...) {
            Console::line(QStringLiteral("CaseImagesBloc: "), Console::describe(std::current_exception()));
        }
    }
    if (!opened)
        Utils::showSnackBar(kLoadFailed);
    Utils::closeCommonLoadingIndicator();
}

QCoro::Task<> CaseImagesBloc::on(SaveCaseSupplementImagesEvent event)
{
    // The popup offers Save only while the list is loaded.
    if (!loaded())
        co_return;
    CaseImagesLoaded uploading = loaded()->copyWith(true);
    uploading.lastUploadFailed = false;
    emitState(uploading);
    const auto list = co_await m_repo.saveSupplements(event.attachmentName, event.caseId, event.filePath,
                                                      event.caseStatus, CaseImagesRepo::stationSubCategory());
    if (const CaseImagesLoaded* current = loaded()) {
        const bool sameCase = event.caseId == m_caseId;
        CaseImagesLoaded next =
            list && sameCase ? current->copyWith(false, *list, list->size()) : current->copyWith(false);
        next.lastUploadFailed = !list;
        emitState(next);
    }
    if (list)
        m_navbar.add(GetCaseAttributeCount{event.caseId});
}

QCoro::Task<> CaseImagesBloc::on(DeleteCaseSupplementImagesEvent event)
{
    if (const CaseImagesLoaded* current = loaded())
        emitState(current->copyWith(false));
    Utils::showCommonLoadingIndicator();
    const auto list = co_await m_repo.deleteSupplements(event.attachmentName, event.caseId, event.category,
                                                        event.fileId, CaseImagesRepo::stationSubCategory());
    if (const CaseImagesLoaded* current = loaded(); current && list && event.caseId == m_caseId)
        emitState(current->copyWith(false, *list, list->size()));
    if (list)
        m_navbar.add(GetCaseAttributeCount{event.caseId});
    Utils::closeCommonLoadingIndicator();
}

void CaseImagesBloc::on(ImageCountEvent event)
{
    CaseImagesLoaded next;
    next.imageCount = event.imageCount;
    emitState(next);
}

#include "moc_CaseImagesBloc.cpp"
