#pragma once

// The case screen's page changes and leaving: what each bottom-bar page action sends, what
// counts as unsaved work, the question asked before it is left and what each answer does. It
// reaches the shared state holders through VerificationPanels, which tests record.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// The case the screen shows, as the page actions need it.
struct VerificationCaseRef {
    qint64 caseId = 0;
    qint64 patientId = 0;
    QString accessionNumber;
};

class VerificationPanels {
public:
    virtual ~VerificationPanels() = default;

    virtual void changePage(int index) = 0;                      // ChangeNavBarPageEvent
    virtual void reloadCase(const QString& accessionNumber) = 0; // GetJarDetailsEventVM, reload
    virtual void getCaseAttributeCount(qint64 caseId) = 0;       // NavbarBloc
    virtual void initCaseInformation(qint64 caseId) = 0;         // CaseInformationBloc
    virtual void getPatientInfo(qint64 patientId, qint64 caseId) = 0;
    virtual void getCaseAuditDetails(qint64 caseId) = 0;
    virtual void qaReset() = 0;                                        // ResetPageEvent
    virtual void qaFetch(qint64 caseId, const QString& panelType) = 0; // FetchData
    virtual void qaModified() = 0;                                     // IsQAModifiedEvent(false, screen)
    virtual QCoro::Task<bool> hasSignedInUser() = 0;

    virtual bool isAreaEdited() const = 0;
    virtual bool isQAEdited() const = 0;
    virtual bool hasPendingFile() const = 0;
    // A plain save of the jars; true once saved.
    virtual QCoro::Task<bool> saveArea() = 0;
    // The QA or flags answers; true once nothing is left unsaved.
    virtual QCoro::Task<bool> saveQA() = 0;
    virtual void clearAreaEdits() = 0; // VerificationAreaDataEvent: edited false, index 0, scroll
    virtual void discardPendingFile() = 0;
};

class VerificationPageFlow : public QObject {
    Q_OBJECT
public:
    static inline const QString kSaveQuestion =
        QStringLiteral("You have modified the data on this page. Do you wish to save these changes?");
    static inline const QString kDiscardQuestion =
        QStringLiteral("Your changes will be discarded. Do you wish to continue?");
    static inline const QString kYes = QStringLiteral("Yes");
    static inline const QString kNo = QStringLiteral("No");

    static constexpr int kAttachmentsPage = 5;

    explicit VerificationPageFlow(VerificationPanels& panels, QObject* parent = nullptr)
        : QObject(parent), m_panels(panels)
    {
    }

    // QA or flags answers, the jars, or a supplement file not yet uploaded.
    bool hasUnsavedWork() const;

    // The page action of bottom-bar icon `index` while page `shown` is on screen.
    QCoro::Task<> runPageAction(int index, int shown, VerificationCaseRef ref);

    // The bottom bar's question while page `shown` is on screen (the bar's save question keeps its
    // trailing blank).
    static QString barQuestion(int shown);
    // Carries out an answer to the bar's question: true for "Yes", false for "No", none when it
    // was closed otherwise. Gives whether the page action ran.
    QCoro::Task<bool> answerBar(std::optional<bool> yes, int shown, std::function<QCoro::Task<>()> action);

    // The question before the screen is left.
    QString leaveQuestion() const;
    // Carries out an answer to it; gives whether the screen closes.
    QCoro::Task<bool> answerLeave(std::optional<bool> yes);

private:
    // Saves every dirty part, QA first; true when all of them were saved.
    QCoro::Task<bool> saveDirty();
    void discardDirty();

    VerificationPanels& m_panels;
};
