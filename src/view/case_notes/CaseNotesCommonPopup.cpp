#include "view/case_notes/CaseNotesCommonPopup.h"

#include "app/CorvaLog.h"
#include "utils/DateTimeUtils.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PanelIcons.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/SafeRichTextView.h"
#include "view/case_notes/bloc/CaseNotesRules.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_notes/bloc/NoteLinks.h"
#include "view/shell/Theme.h"
#include "view/widgets/PanelParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFailedToLoad = QStringLiteral("Failed to Load Case Notes");
const QString kNoNotes = QStringLiteral("No case notes found.");

QString focusHighlight(const QString& selector)
{
    return QStringLiteral("%1:focus { border: 2px solid %2; border-radius: 6px; }")
        .arg(selector, Theme::brandBlue.name());
}

// One note: author and time over the body; HTML bodies rendered (links through the allow-list).
QWidget* noteEntry(const CaseNoteModel& note, QWidget* parent)
{
    auto* entry = new QFrame(parent);
    entry->setObjectName(QStringLiteral("caseNote"));
    entry->setAttribute(Qt::WA_StyledBackground);
    entry->setStyleSheet(
        QStringLiteral("#caseNote { background: %1; border-radius: 8px; }").arg(Theme::cardGrey.name()));
    auto* layout = new QVBoxLayout(entry);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* author = new QLabel(note.userName, entry);
    author->setObjectName(QStringLiteral("caseNoteAuthor"));
    author->setTextFormat(Qt::PlainText);
    author->setFont(Utils::pixelFont(14, QFont::Bold));
    auto* when = new QLabel(Utils::getConvertedDateTime(note.auditDateTime), entry);
    when->setObjectName(QStringLiteral("caseNoteDate"));
    when->setTextFormat(Qt::PlainText);
    when->setFont(Utils::pixelFont(13));
    when->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::mutedText.name()));
    header->addWidget(author, 1);
    header->addWidget(when);
    layout->addLayout(header);
    auto* body = new SafeRichTextView(true, entry);
    body->setObjectName(QStringLiteral("caseNoteBody"));
    body->setTextStyle(Utils::pixelFont(14, QFont::Medium), Qt::black);
    if (Utils::isHTML(note.notes))
        body->setHtmlText(note.notes);
    else
        body->setPlainTextContent(note.notes);
    QObject::connect(body, &SafeRichTextView::linkActivated, body,
                     [](const QString& link) { NoteLinks::launch(link); });
    layout->addWidget(body);
    return entry;
}

} // namespace

CaseNotesCommonPopup::CaseNotesCommonPopup(QWidget* window, qint64 caseId, bool listMode)
    : OverlayDialog(window, Theme::whiteVeil, false), m_bloc(CorvaLog::current().get<CasenotesBloc>()),
      m_caseId(caseId), m_listMode(listMode)
{
    setObjectName(QStringLiteral("caseNotesDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("caseNotesPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#caseNotesPanel { background: white; border: 1px solid %1; border-radius: 12px; }")
            .arg(Theme::lightBlue.name()));
    frame->setFixedWidth(area.width() / 2);
    frame->setMaximumHeight(area.height() * 3 / 4);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 14, 20, 18);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    auto* title =
        new QLabel(listMode ? QStringLiteral("Case Notes") : QStringLiteral("Add Case Notes"), frame);
    title->setObjectName(QStringLiteral("caseNotesTitle"));
    title->setFont(Utils::pixelFont(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    titleRow->addWidget(title, 1);
    m_close = new QToolButton(frame);
    m_close->setObjectName(QStringLiteral("caseNotesClose"));
    m_close->setIcon(PanelIcons::icon(PanelIcons::Kind::close, 24, Qt::black));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(focusHighlight(QStringLiteral("QToolButton")));
    connect(m_close, &QToolButton::clicked, this, &CaseNotesCommonPopup::closeDialog);
    titleRow->addWidget(m_close);
    layout->addLayout(titleRow);

    m_failed = new QLabel(kFailedToLoad, frame);
    m_failed->setObjectName(QStringLiteral("caseNotesFailed"));
    m_failed->setFont(Utils::pixelFont(16));
    layout->addWidget(m_failed);

    m_body = new QWidget(frame);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    layout->addWidget(m_body, 1);

    if (listMode) {
        m_searchRow = new QWidget(m_body);
        auto* searchLayout = new QHBoxLayout(m_searchRow);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        m_search = new QLineEdit(m_searchRow);
        m_search->setObjectName(QStringLiteral("caseNotesSearch"));
        m_search->setPlaceholderText(QStringLiteral("Search"));
        m_search->setFont(Utils::pixelFont(15));
        m_search->setMinimumHeight(36);
        connect(m_search, &QLineEdit::textEdited, this, &CaseNotesCommonPopup::searchEdited);
        connect(m_search, &QLineEdit::returnPressed, this,
                [this] { m_searchButton->setFocus(Qt::TabFocusReason); });
        m_searchButton = new QToolButton(m_searchRow);
        m_searchButton->setObjectName(QStringLiteral("caseNotesSearchButton"));
        m_searchButton->setIconSize(QSize(24, 24));
        m_searchButton->setAutoRaise(true);
        m_searchButton->setStyleSheet(focusHighlight(QStringLiteral("QToolButton")));
        connect(m_searchButton, &QToolButton::clicked, this, &CaseNotesCommonPopup::clearSearch);
        searchLayout->addWidget(m_search, 1);
        searchLayout->addWidget(m_searchButton);
        body->addWidget(m_searchRow);

        // Holds the first focus when there is nothing to search.
        m_invisibleFocus = new QLineEdit(m_body);
        m_invisibleFocus->setObjectName(QStringLiteral("caseNotesInvisibleFocus"));
        m_invisibleFocus->setFixedSize(1, 1);
        m_invisibleFocus->setFrame(false);
        m_invisibleFocus->setReadOnly(true);
        m_invisibleFocus->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        body->addWidget(m_invisibleFocus);

        m_list = new QScrollArea(m_body);
        m_list->setObjectName(QStringLiteral("caseNotesList"));
        m_list->setWidgetResizable(true);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* listContent = new QWidget(m_list);
        listContent->setObjectName(QStringLiteral("caseNotesListContent"));
        listContent->setStyleSheet(QStringLiteral("#caseNotesListContent { background: white; }"));
        m_listLayout = new QVBoxLayout(listContent);
        m_listLayout->setContentsMargins(0, 0, 8, 0);
        m_listLayout->setSpacing(8);
        m_list->setWidget(listContent);
        m_list->setMinimumHeight(120);
        body->addWidget(m_list, 1);
    }

    m_input = new QPlainTextEdit(m_body);
    m_input->setObjectName(QStringLiteral("caseNoteInput"));
    m_input->setPlaceholderText(QStringLiteral("Add Case Note..."));
    m_input->setFont(Utils::pixelFont(15));
    m_input->setTabChangesFocus(true);
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }"
                                          "QPlainTextEdit:focus { border: 2px solid %2; }")
                               .arg(Theme::grey.name(), Theme::brandBlue.name()));
    m_input->installEventFilter(this);
    connect(m_input, &QPlainTextEdit::textChanged, this, &CaseNotesCommonPopup::noteEdited);
    body->addWidget(m_input);

    m_saving = new QProgressBar(m_body);
    m_saving->setObjectName(QStringLiteral("caseNotesSaving"));
    m_saving->setRange(0, 0);
    m_saving->setTextVisible(false);
    m_saving->setFixedHeight(4);
    body->addWidget(m_saving);

    m_save = new QPushButton(QStringLiteral("Save"), m_body);
    m_save->setObjectName(QStringLiteral("caseNotesSave"));
    m_save->setFont(Utils::pixelFont(16, QFont::DemiBold));
    m_save->setMinimumSize(120, 40);
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; }"
                                         "QPushButton:focus { border: 3px solid %2; }")
                              .arg(Theme::brandBlue.name(), Theme::brandOrange.name()));
    connect(m_save, &QPushButton::clicked, this, &CaseNotesCommonPopup::save);
    body->addWidget(m_save, 0, Qt::AlignRight);

    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseNotesCommonPopup::render);
    render();
    updateInputHeight();
    updateSaveButton();

    // First focus: the search field, the invisible input when there is nothing to search, or
    // the note input in add mode.
    if (!m_listMode)
        m_input->setFocus(Qt::OtherFocusReason);
    else if (m_searchRow->isVisibleTo(this))
        m_search->setFocus(Qt::OtherFocusReason);
    else
        m_invisibleFocus->setFocus(Qt::OtherFocusReason);
}

CaseNotesCommonPopup::~CaseNotesCommonPopup() = default;

CaseNotesCommonPopup* CaseNotesCommonPopup::open(QWidget* anyWidget, qint64 caseId, bool listMode)
{
    auto* dialog = new CaseNotesCommonPopup(anyWidget, caseId, listMode);
    Utils::setPopupOpen(true);
    // However it closes, scans go through again.
    connect(dialog, &QDialog::finished, dialog, [] { Utils::setPopupOpen(false); });
    // A sign-out replaces every screen: the dialog goes with the one it was opened from.
    dialog->closeWhenHidden(anyWidget);
    dialog->showRoute();
    if (!listMode)
        dialog->m_input->setFocus(Qt::OtherFocusReason);
    else if (dialog->m_searchRow->isVisibleTo(dialog))
        dialog->m_search->setFocus(Qt::OtherFocusReason);
    else
        dialog->m_invisibleFocus->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void CaseNotesCommonPopup::render()
{
    const auto* loaded = std::get_if<CaseNotesLoaded>(&m_bloc.state());
    m_failed->setVisible(!loaded);
    m_body->setVisible(loaded);
    if (!loaded)
        return;
    m_input->setVisible(!loaded->isSaving);
    m_saving->setVisible(loaded->isSaving);
    updateSaveButton();
    if (m_listMode) {
        const bool anyNotes = !loaded->caseNotes.isEmpty();
        m_searchRow->setVisible(anyNotes);
        m_invisibleFocus->setVisible(!anyNotes);
        renderList();
    }
}

void CaseNotesCommonPopup::renderList()
{
    const auto* loaded = std::get_if<CaseNotesLoaded>(&m_bloc.state());
    if (!loaded || !m_listLayout)
        return;
    const QList<CaseNoteModel> shown = CaseNotesRules::matching(loaded->caseNotes, m_searchText);
    m_searchButton->setIcon(PanelIcons::icon(
        m_searchText.isEmpty() ? PanelIcons::Kind::search : PanelIcons::Kind::cancel, 24, Qt::black));
    if (m_shownNotes == shown)
        return;
    m_shownNotes = shown;
    PanelParts::clearLater(m_listLayout);
    if (shown.isEmpty()) {
        auto* none = new QLabel(kNoNotes, m_list->widget());
        none->setObjectName(QStringLiteral("caseNotesEmpty"));
        none->setFont(Utils::pixelFont(15));
        none->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(none);
    }
    for (const CaseNoteModel& note : shown)
        m_listLayout->addWidget(noteEntry(note, m_list->widget()));
    m_listLayout->addStretch(1);
}

void CaseNotesCommonPopup::noteEdited()
{
    const QString text = m_input->toPlainText();
    const Utils::EditedText kept =
        CaseNotesRules::keptNoteEdit(m_typedNote, text, m_input->textCursor().position());
    if (kept.text != text) {
        const QSignalBlocker block(m_input);
        Utils::showEditedText(m_input, kept);
    }
    m_typedNote = kept.text;
    updateInputHeight();
    updateSaveButton();
}

void CaseNotesCommonPopup::searchEdited()
{
    const QString text = m_search->text();
    const QString cleaned = CaseNotesRules::cleanSearchInput(text);
    if (cleaned != text) {
        m_search->setText(cleaned);
        m_search->setCursorPosition(int(cleaned.size()));
    }
    m_searchText = cleaned;
    renderList();
}

void CaseNotesCommonPopup::clearSearch()
{
    m_searchText.clear();
    m_search->clear();
    m_search->setFocus(Qt::OtherFocusReason);
    renderList();
}

void CaseNotesCommonPopup::updateInputHeight()
{
    if (!m_listMode) {
        m_input->setFixedHeight(180);
        return;
    }
    const bool grown = m_input->hasFocus() || !m_input->toPlainText().isEmpty();
    m_input->setFixedHeight(grown ? 150 : 50);
}

void CaseNotesCommonPopup::updateSaveButton()
{
    const auto* loaded = std::get_if<CaseNotesLoaded>(&m_bloc.state());
    m_save->setVisible(CaseNotesRules::canSave(m_input->toPlainText()) && !m_ownSaveRunning && loaded &&
                       !loaded->isSaving);
}

void CaseNotesCommonPopup::save()
{
    const QString note = m_input->toPlainText().trimmed();
    if (!CaseNotesRules::canSave(note) || m_ownSaveRunning)
        return;
    m_ownSaveRunning = true;
    m_sentNote = note;
    updateSaveButton();
    const QPointer<CaseNotesCommonPopup> self(this);
    m_bloc.add(SaveCaseNoteCommonEvent{note, m_caseId, [self](NoteSave result) {
                                           if (!self)
                                               return;
                                           self->m_ownSaveRunning = false;
                                           if (result != NoteSave::Saved) {
                                               // The note stays in the input for another try; once
                                               // surely not stored, closing discards it.
                                               if (result == NoteSave::NotSaved)
                                                   self->m_sentNote.clear();
                                               self->updateSaveButton();
                                               return;
                                           }
                                           self->m_typedNote.clear();
                                           self->m_sentNote.clear();
                                           if (!self->m_listMode) {
                                               self->closeDialog();
                                               return;
                                           }
                                           self->m_input->clear();
                                           self->m_search->setFocus(Qt::OtherFocusReason);
                                           self->updateSaveButton();
                                       }});
}

void CaseNotesCommonPopup::closeDialog()
{
    // What was typed after the last send is discarded; the note sent itself may be stored (its
    // save still runs, or failed without the back end saying it was not stored).
    const QString typed = m_typedNote.trimmed();
    const bool discarded = !typed.isEmpty() && typed != m_sentNote;
    {
        const QSignalBlocker block(m_input);
        m_input->clear();
    }
    Utils::setPopupOpen(false);
    closeRoute();
    if (discarded)
        Utils::showSnackBar(kChangesDiscarded);
}

void CaseNotesCommonPopup::dismissRequested()
{
    closeDialog();
}

bool CaseNotesCommonPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateInputHeight();
    return OverlayDialog::eventFilter(watched, event);
}

void CaseNotesCommonPopup::mousePressEvent(QMouseEvent* event)
{
    // A tap on nothing in particular gives the focus back to where typing belongs.
    if (!m_listMode)
        m_input->setFocus(Qt::MouseFocusReason);
    else if (m_searchRow->isVisible())
        m_search->setFocus(Qt::MouseFocusReason);
    OverlayDialog::mousePressEvent(event);
}

#include "moc_CaseNotesCommonPopup.cpp"
