#pragma once

// The attachments page of every station's case screen: two tabs (attachments, internal
// documents) listing the case's supplements, each opened by a tap on its name and deleted after a
// confirmation, and a form below that adds one file, picked from disk or taken with the camera,
// with an optional comment and categories.

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class InternalDocAndAttachmentsBloc;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class FlowLayout;
struct CaseSupplementalsModel;

class InternalDocAndAttachmentsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kAttachments = QStringLiteral("Attachments");
    static inline const QString kInternalDocuments = QStringLiteral("Internal Documents");
    static inline const QString kChooseFile = QStringLiteral("Choose File");
    static inline const QString kAddComment = QStringLiteral("Add Comment");
    static inline const QString kSelectCategories = QStringLiteral(" Select applicable categories");
    static inline const QString kNoCameras = QStringLiteral("No cameras available.");
    static inline const QString kDiscardQuestion =
        QStringLiteral("Your changes will be discarded. Do you wish to continue? ");
    static inline const QString kDeleteQuestion =
        QStringLiteral("Are you sure you want to delete the attachment ?");
    static inline const QString kAttachmentsCategory = QStringLiteral("attachments");
    static constexpr int kCommentLimit = 1000;

    InternalDocAndAttachmentsView(qint64 caseId, QString caseStatus, QWidget* parent = nullptr);
    ~InternalDocAndAttachmentsView() override;

    int selectedTab() const { return m_selectedTab; }
    int cameraCount() const { return m_cameraCount; }
    // The categories ticked on the selected tab, in the order they were ticked.
    QStringList selectedCategories() const;

private:
    void build();
    void render();
    void renderTabs();
    void renderList();
    void renderForm();
    QWidget* entry(const CaseSupplementalsModel& supplement, bool onAttachments);

    void requestTab(int tab);
    QCoro::Task<> switchTab(int tab);
    QCoro::Task<> countCameras();
    QCoro::Task<> openCamera();
    QCoro::Task<> attachFile();
    QCoro::Task<> confirmDelete(CaseSupplementalsModel supplement, bool onAttachments);
    void save();
    void cancel();
    // Empties what the form holds for the pending file: comment and both selections.
    void clearForm();
    void limitComment();

    InternalDocAndAttachmentsBloc& m_bloc;
    const qint64 m_caseId;
    const QString m_caseStatus;
    int m_selectedTab = 0;
    int m_cameraCount = 0;
    QStringList m_selectedInternalCategories;
    QStringList m_selectedAttachmentCategories;
    QString m_joinedCategories;
    // The comment as last taken, to tell what an edit inserted.
    QString m_commentBefore;
    bool m_switching = false;

    QPushButton* m_tabs[2] = {nullptr, nullptr};
    QWidget* m_tabLine = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_form = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_fileName = nullptr;
    QToolButton* m_cameraButton = nullptr;
    QToolButton* m_attachButton = nullptr;
    QWidget* m_pendingPart = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QWidget* m_categoryBox = nullptr;
    FlowLayout* m_categoryLayout = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};
