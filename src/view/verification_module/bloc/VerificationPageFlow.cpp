#include "view/verification_module/bloc/VerificationPageFlow.h"

using namespace Qt::StringLiterals;

bool VerificationPageFlow::hasUnsavedWork() const
{
    return m_panels.isQAEdited() || m_panels.isAreaEdited() || m_panels.hasPendingFile();
}

QCoro::Task<> VerificationPageFlow::runPageAction(int index, int shown, VerificationCaseRef ref)
{
    VerificationPanels& p = m_panels;
    switch (index) {
    case 0:
        p.changePage(0);
        p.reloadCase(ref.accessionNumber.trimmed());
        break;
    case 1:
        p.initCaseInformation(ref.caseId);
        p.changePage(1);
        break;
    case 2:
        p.getPatientInfo(ref.patientId, ref.caseId);
        p.changePage(2);
        break;
    case 3:
    case 4: {
        // The other checklist page first, so the page is built anew; the checklist loads once
        // the signed-in user has been read, after the page events.
        const QPointer<VerificationPageFlow> self(this);
        p.getCaseAttributeCount(ref.caseId);
        if (shown != index)
            p.qaReset();
        p.changePage(index + 1);
        QCoro::Task<bool> user = p.hasSignedInUser();
        p.qaModified();
        p.changePage(index);
        const bool signedIn = co_await std::move(user);
        if (self && signedIn)
            p.qaFetch(ref.caseId, index == 3 ? u"qa"_s : u"flags"_s);
        break;
    }
    case 5:
        p.getCaseAttributeCount(ref.caseId);
        p.changePage(5);
        break;
    case 6:
        if (shown != 4)
            p.qaReset();
        p.getCaseAuditDetails(ref.caseId);
        p.changePage(6);
        break;
    default:
        break;
    }
}

QString VerificationPageFlow::barQuestion(int shown)
{
    return shown == kAttachmentsPage ? kDiscardQuestion : kSaveQuestion + u" "_s;
}

QCoro::Task<bool> VerificationPageFlow::saveDirty()
{
    const QPointer<VerificationPageFlow> self(this);
    if (m_panels.isQAEdited()) {
        const bool saved = co_await m_panels.saveQA();
        if (!self || !saved)
            co_return false;
        m_panels.qaModified();
    }
    if (m_panels.isAreaEdited()) {
        const bool saved = co_await m_panels.saveArea();
        if (!self || !saved)
            co_return false;
        m_panels.clearAreaEdits();
    }
    co_return true;
}

void VerificationPageFlow::discardDirty()
{
    if (m_panels.isAreaEdited())
        m_panels.clearAreaEdits();
    if (m_panels.isQAEdited()) {
        m_panels.qaModified();
        m_panels.qaReset();
    }
    if (m_panels.hasPendingFile())
        m_panels.discardPendingFile();
}

QCoro::Task<bool> VerificationPageFlow::answerBar(std::optional<bool> yes, int shown,
                                                  std::function<QCoro::Task<>()> action)
{
    if (!yes)
        co_return false;
    const QPointer<VerificationPageFlow> self(this);
    if (shown == kAttachmentsPage) {
        // "No" keeps the page and the file; "Yes" gives the file up.
        if (!*yes)
            co_return false;
        if (m_panels.hasPendingFile())
            m_panels.discardPendingFile();
    } else if (*yes) {
        const bool saved = co_await saveDirty();
        if (!self || !saved)
            co_return false; // the failed save has said so
        if (m_panels.hasPendingFile())
            m_panels.discardPendingFile();
    } else {
        discardDirty();
    }
    co_await action();
    co_return true;
}

QString VerificationPageFlow::leaveQuestion() const
{
    return m_panels.hasPendingFile() ? kDiscardQuestion : kSaveQuestion;
}

QCoro::Task<bool> VerificationPageFlow::answerLeave(std::optional<bool> yes)
{
    if (!yes)
        co_return false;
    if (*yes) {
        const QPointer<VerificationPageFlow> self(this);
        const bool saved = co_await saveDirty();
        if (!self || !saved)
            co_return false;
        if (m_panels.hasPendingFile())
            m_panels.discardPendingFile();
        co_return true;
    }
    // With a file pending "No" keeps the user on the screen, and nothing changes.
    if (m_panels.hasPendingFile())
        co_return false;
    m_panels.clearAreaEdits();
    m_panels.qaReset();
    co_return true;
}

#include "moc_VerificationPageFlow.cpp"
