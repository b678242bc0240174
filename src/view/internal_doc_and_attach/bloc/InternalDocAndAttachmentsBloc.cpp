#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"

#include "data/repository/InternalDocOrAttachmentsRepo.h"
#include "data/repository/SupplementRequests.h"
#include "utils/FileUtils.h"
#include "utils/LoadingGuard.h"
#include "utils/Utils.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"

InternalDocAndAttachmentsBloc::InternalDocAndAttachmentsBloc(InternalDocOrAttachmentsRepo& repo,
                                                             NavbarBloc& navbar, QObject* parent)
    : Bloc(InternalDocAndAttachmentsInitial{}, parent), m_repo(repo), m_navbar(navbar)
{
}

QCoro::Task<> InternalDocAndAttachmentsBloc::on(GetAttachments event)
{
    beginLoad();
    m_caseId = event.caseId;
    const BoundReply reply = bindReply([this] { return m_caseId; });
    LoadingGuard loading;
    if (const auto* current = loaded())
        emitState(current->withAttachments({}).withInternalDocuments({}));

    // All four start at once and are joined before one state goes out.
    auto attachmentCategories = m_repo.getOrgCategories(InternalDocOrAttachmentsRepo::kAttachmentsType);
    auto internalCategories = m_repo.getOrgCategories(InternalDocOrAttachmentsRepo::kInternalDocumentsType);
    auto attachments = m_repo.fetchAttachments(event.caseId, InternalDocOrAttachmentsRepo::kAttachmentsList);
    auto internalDocuments =
        m_repo.fetchAttachments(event.caseId, InternalDocOrAttachmentsRepo::kPhotoAttachmentList);
    InternalDocAndAttachmentsLoaded next;
    next.attachmentCategories = (co_await std::move(attachmentCategories)).value_or(QStringList());
    next.internalDocumentCategories = (co_await std::move(internalCategories)).value_or(QStringList());
    next.attachments = (co_await std::move(attachments)).value_or(QList<CaseSupplementalsModel>());
    next.internalDocuments =
        (co_await std::move(internalDocuments)).value_or(QList<CaseSupplementalsModel>());
    if (const auto* current = loaded())
        next = next.withUploads(current->uploads);
    if (reply.holds())
        emitState(next);
}

QCoro::Task<> InternalDocAndAttachmentsBloc::on(ViewAttachmentEvent event)
{
    LoadingGuard loading;
    const std::optional<QByteArray> bytes =
        co_await m_repo.viewAttachment(event.basePath, event.filePath, event.attachmentName);
    bool opened = false;
    if (bytes) {
        try {
            // Saved under a safe name in the private downloads folder and opened only when its kind is
            // allowed.
            Utils::saveAndOpenFile(*bytes, event.attachmentName, event.fileId);
            opened = true;
        } catch (...) {
            Console::line(QStringLiteral("InternalDocAndAttachmentsBloc: "),
                          Console::describe(std::current_exception()));
        }
    }
    if (!opened)
        Utils::showSnackBar(kLoadFailed);
}

// Only an upload's own answer ends it: a load or a deletion meanwhile keeps isCaseSupplementLoading,
// or the form would come back offering the file that is still on its way; and an upload handed on
// at a sign-out ends nothing of the next session's.
QCoro::Task<> InternalDocAndAttachmentsBloc::on(SaveCaseSupplementEvent event)
{
    const quint64 upload = ++m_lastUpload;
    if (const auto* current = loaded())
        emitState(current->withUploads(current->uploads + QSet<quint64>{upload}));
    // The file chosen now: its upload's end never takes a later choice, though of the same path.
    const quint64 choice = PendingSupplementFile::instance().choice();
    // The list it returns belongs to the case it was sent for, as loaded now.
    const BoundReply reply = bindReply([this] { return m_caseId; });
    QStringList known;
    if (const auto* current = loaded(); current && event.caseId == m_caseId)
        known = SupplementRequests::fileIds(current->attachments) +
                SupplementRequests::fileIds(current->internalDocuments);
    const auto list = co_await m_repo.saveSupplements(event.attachmentName, event.caseId, event.filePath,
                                                      event.isAttachments, event.caseStatus,
                                                      event.subCategory, event.supplementalInfo, known);
    // The file stays pending after a failure, so the form offers it again.
    if (list)
        PendingSupplementFile::instance().uploaded(event.filePath, choice);
    if (!reply.alive())
        co_return;
    // Still this session's upload: a sign-out since emptied the uploads shown.
    const bool shown = loaded() && loaded()->uploads.contains(upload);
    applyList(event.isAttachments, reply.holds() && event.caseId == m_caseId ? list : std::nullopt, upload);
    // The badges follow only while they still show this case.
    if (list)
        m_navbar.add(RefreshCaseAttributeCount{event.caseId});
    // The case's lists were asked for again while the file travelled: that answer may predate the
    // store, so they are read once more now that it is in.
    if (list && shown && !reply.holds() && event.caseId == m_caseId)
        add(GetAttachments{m_caseId});
}

QCoro::Task<> InternalDocAndAttachmentsBloc::on(DeleteCaseSupplementEvent event)
{
    const BoundReply reply = bindReply([this] { return m_caseId; });
    LoadingGuard loading;
    const auto list = co_await m_repo.deleteSupplements(event.attachmentName, event.caseId, event.category,
                                                        event.fileId, event.isAttachments);
    if (!reply.alive())
        co_return;
    applyList(event.isAttachments, reply.holds() && event.caseId == m_caseId ? list : std::nullopt);
    if (list)
        m_navbar.add(RefreshCaseAttributeCount{event.caseId});
}

void InternalDocAndAttachmentsBloc::applyList(bool isAttachments,
                                              const std::optional<QList<CaseSupplementalsModel>>& list,
                                              std::optional<quint64> endedUpload)
{
    const auto* current = loaded();
    if (!current)
        return;
    QSet<quint64> uploads = current->uploads;
    if (endedUpload)
        uploads.remove(*endedUpload);
    InternalDocAndAttachmentsLoaded next = current->withUploads(uploads);
    if (list)
        next = isAttachments ? next.withAttachments(*list) : next.withInternalDocuments(*list);
    emitState(next);
}

#include "moc_InternalDocAndAttachmentsBloc.cpp"
