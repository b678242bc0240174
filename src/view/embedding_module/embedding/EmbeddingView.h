#pragma once

// The embedding station's case screen: the open cassette's header, the embedding form (or one of
// the shared case panels of the bottom bar), the notes, tags and images counters, the scan field
// and the scanner, the blocks counters, and the Save, home and Finish/Done controls.

#include "data/models/AccountCaseTypeConfig.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/widgets/CaseCountCard.h"

#include <QPointer>
#include <QWidget>

class BarcodeKeyboardListener;
class CaseTabBar;
class EmbeddingTabFlow;
class EmbeddingAutoSave;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

class EmbeddingView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCompleted = QStringLiteral("Embedding is completed for this cassette.");
    static inline const QString kPatientCopied = QStringLiteral("Patient Name Copied to Clipboard");
    static inline const QString kAccessionCopied = QStringLiteral("Accession Number Copied to Clipboard");

    EmbeddingView(AccountCaseTypeConfig accountCaseTypeConfig, bool showCompletedMessage, bool redoEmbedding,
                  QString redoEmbeddingReason, QWidget* parent = nullptr);
    ~EmbeddingView() override;

    // The screen's own auto-save and connectivity watch (both stop with the screen).
    EmbeddingAutoSave* autoSave() const { return m_autoSave; }
    bool isOnTop() const;
    EmbeddingScreenContext context();

    // The page of a bottom-bar tab (0 the form, 1–7 the case panels).
    QWidget* pageFor(int index, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(bool redoEmbedding, const QString& reason);
    void render();
    void renderLoaded();
    void renderCounts();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildNotesRow(QWidget* parent);
    QWidget* countCard(const QString& name, const QString& title, std::function<void()> onTitle,
                       std::function<void()> onAdd, CaseCountCard::Parts* card, QWidget* parent);
    void submitScanField();
    void onScanned(const QString& code);
    void showBlocks(const QString& title, bool session);
    void positionOverlays();
    void renderBar();
    void onTabTapped(int index);
    void setBarVisible(bool visible);
    void resizeEvent(QResizeEvent* event) override;

    EmbeddingService& m_service;
    AccountCaseTypeConfig m_config;
    bool m_showCompletedMessage = false;
    bool m_redoEmbedding = false;
    QString m_redoEmbeddingReason;
    // The reason Retry loads with: the latest the screen showed, an edit included.
    QString m_retryReason;
    bool m_shownOnce = false;
    int m_page = -1;

    QStackedWidget* m_body = nullptr;
    QWidget* m_loadedPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_notesRow = nullptr;
    QWidget* m_notesLine = nullptr;
    QPointer<QWidget> m_pageWidget;
    QLabel* m_patient = nullptr;
    QLabel* m_site = nullptr;
    QLabel* m_cassette = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_jarTotal = nullptr;
    QWidget* m_priority = nullptr;
    QToolButton* m_save = nullptr;
    QWidget* m_finish = nullptr;
    CaseCountCard::Parts m_notesCard;
    CaseCountCard::Parts m_tagsCard;
    CaseCountCard::Parts m_imagesCard;
    QLineEdit* m_scanField = nullptr;
    QToolButton* m_scanAction = nullptr;
    QWidget* m_chips = nullptr;
    QPushButton* m_sessionChip = nullptr;
    QPushButton* m_blocksChip = nullptr;
    QPointer<QWidget> m_blocksPage;
    QToolButton* m_jarPrevious = nullptr;
    QToolButton* m_jarNext = nullptr;
    QPointer<QWidget> m_qaActions;
    EmbeddingAutoSave* m_autoSave = nullptr;
    QPointer<QTimer> m_connectivityWatch;
    BarcodeKeyboardListener* m_listener = nullptr;
    CaseTabBar* m_bar = nullptr;
    QToolButton* m_showBar = nullptr;
    EmbeddingTabFlow* m_tabFlow = nullptr;
    bool m_barVisible = true;
};
