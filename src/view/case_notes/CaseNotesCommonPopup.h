#pragma once

#include "data/models/CaseNoteModel.h"
#include "utils/widgets/OverlayDialog.h"

#include <QList>
#include <QPointer>

class CasenotesBloc;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The notes of a case: in list mode the notes with a search and an input for a new note, in add
// mode only the input. It blocks scans from opening until it closes.
class CaseNotesCommonPopup : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QString kChangesDiscarded = QStringLiteral("Changes Discarded");

    CaseNotesCommonPopup(QWidget* window, qint64 caseId, bool listMode);
    ~CaseNotesCommonPopup() override;

    // Opens the dialog over the application window as a modal route.
    static CaseNotesCommonPopup* open(QWidget* anyWidget, qint64 caseId, bool listMode);

protected:
    void dismissRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void render();
    void renderList();
    void noteEdited();
    void searchEdited();
    void clearSearch();
    void save();
    void closeDialog();
    void updateInputHeight();
    void updateSaveButton();

    CasenotesBloc& m_bloc;
    const qint64 m_caseId;
    const bool m_listMode;
    QString m_searchText;
    QString m_typedNote;
    bool m_ownSaveRunning = false;
    // The note last sent: while its save runs, or after it failed without a word from the back
    // end, it may be stored, so closing never calls it discarded.
    QString m_sentNote;
    std::optional<QList<CaseNoteModel>> m_shownNotes;

    QLabel* m_failed = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QLineEdit* m_invisibleFocus = nullptr;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QProgressBar* m_saving = nullptr;
    QPushButton* m_save = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_body = nullptr;
};
