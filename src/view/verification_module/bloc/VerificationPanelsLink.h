#pragma once

// The case screen's page flow wired to the application's state holders in the root composition.

#include "view/verification_module/bloc/VerificationPageFlow.h"

#include <QPointer>

class CorvaLog;

class VerificationPanelsLink final : public VerificationPanels {
public:
    // `screen` is the context of the QA events and of the save's messages.
    VerificationPanelsLink(CorvaLog& composition, QObject* screen) : m_c(composition), m_screen(screen) {}

    void changePage(int index) override;
    void reloadCase(const QString& accessionNumber) override;
    void getCaseAttributeCount(qint64 caseId) override;
    void initCaseInformation(qint64 caseId) override;
    void getPatientInfo(qint64 patientId, qint64 caseId) override;
    void getCaseAuditDetails(qint64 caseId) override;
    void qaReset() override;
    void qaFetch(qint64 caseId, const QString& panelType) override;
    void qaModified() override;
    QCoro::Task<bool> hasSignedInUser() override;
    bool isAreaEdited() const override;
    bool isQAEdited() const override;
    bool hasPendingFile() const override;
    QCoro::Task<bool> saveArea() override;
    QCoro::Task<bool> saveQA() override;
    void clearAreaEdits() override;
    void discardPendingFile() override;

private:
    CorvaLog& m_c;
    QPointer<QObject> m_screen;
};
