#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"

#include "app/CorvaLog.h"
#include "data/repository/SupplementRequests.h"
#include "data/services/camera/CameraService.h"
#include "utils/Async.h"
#include "utils/DateTimeUtils.h"
#include "utils/DisplayHelpers.h"
#include "utils/FileUtils.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/ThemeValues.h"
#include "utils/widgets/TintedIcon.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/widgets/windows_camera/WindowsCamera.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLogPrefix = QStringLiteral("InternalDocAndAttachmentsView: ");

QColor tabColor(int tab)
{
    return tab == 0 ? Theme::lightOrange : Theme::lightGreen;
}

QLabel* label(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

InternalDocAndAttachmentsView::InternalDocAndAttachmentsView(qint64 caseId, QString caseStatus,
                                                             QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<InternalDocAndAttachmentsBloc>()), m_caseId(caseId),
      m_caseStatus(std::move(caseStatus))
{
    setObjectName(QStringLiteral("internalDocAndAttachmentsView"));
    // A file left waiting for another case is never offered here, nor added to this case: it goes.
    if (PendingSupplementFile& pending = PendingSupplementFile::instance(); !pending.isPendingFor(m_caseId))
        pending.discard();
    build();
    connect(&m_bloc, &BlocBase::stateChanged, this, &InternalDocAndAttachmentsView::render);
    connect(&PendingSupplementFile::instance(), &PendingSupplementFile::changed, this, [this] {
        // Whoever let the pending file go (an upload, Cancel, a station) took its form with it.
        if (!PendingSupplementFile::instance().isPending())
            clearForm();
        render();
    });
    m_bloc.add(GetAttachments{m_caseId});
    render();
    // The cameras are counted once the page is on screen.
    QTimer::singleShot(0, this, [this] { detach(countCameras(), kLogPrefix); });
}

InternalDocAndAttachmentsView::~InternalDocAndAttachmentsView() = default;

QStringList InternalDocAndAttachmentsView::selectedCategories() const
{
    return m_selectedTab == 0 ? m_selectedAttachmentCategories : m_selectedInternalCategories;
}

void InternalDocAndAttachmentsView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(0);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(70);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    for (int tab = 0; tab < 2; ++tab) {
        auto* button = new QPushButton(strip);
        button->setObjectName(tab == 0 ? QStringLiteral("attachmentsTab")
                                       : QStringLiteral("internalDocumentsTab"));
        button->setFixedWidth(350);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Theme::font(12, QFont::DemiBold));
        connect(button, &QPushButton::clicked, this, [this, tab] { requestTab(tab); });
        stripLayout->addWidget(button, 0, Qt::AlignBottom);
        m_tabs[tab] = button;
    }
    stripLayout->addStretch(1);
    root->addWidget(strip);
    m_tabLine = new QWidget(this);
    m_tabLine->setObjectName(QStringLiteral("tabLine"));
    m_tabLine->setFixedHeight(5);
    m_tabLine->setAttribute(Qt::WA_StyledBackground);
    root->addWidget(m_tabLine);

    m_list = new QScrollArea(this);
    m_list->setObjectName(QStringLiteral("supplementList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listBody = new QWidget(m_list);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(0, 8, 8, 8);
    m_listLayout->setSpacing(5);
    m_list->setWidget(m_listBody);
    root->addWidget(m_list, 1);
    m_empty = label(QString(), this, QStringLiteral("noSupplementsLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    root->addWidget(m_empty, 1);

    root->addSpacing(12);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("uploadProgress"));
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(6);
    m_progress->setTextVisible(false);
    root->addWidget(m_progress);

    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("addForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto* firstRow = new QHBoxLayout;
    m_fileName = label(kChooseFile, m_form, QStringLiteral("pendingFileName"));
    m_cameraButton = new QToolButton(m_form);
    m_cameraButton->setObjectName(QStringLiteral("cameraButton"));
    m_cameraButton->setToolTip(QStringLiteral("Take a picture"));
    m_cameraButton->setIconSize(QSize(28, 28));
    m_cameraButton->setAutoRaise(true);
    m_attachButton = new QToolButton(m_form);
    m_attachButton->setObjectName(QStringLiteral("attachButton"));
    m_attachButton->setToolTip(QStringLiteral("Attach a file"));
    m_attachButton->setIcon(Utils::tintedIcon(QStringLiteral("attach_file"), Theme::brandBlue));
    m_attachButton->setIconSize(QSize(28, 28));
    m_attachButton->setAutoRaise(true);
    firstRow->addWidget(m_fileName, 1);
    firstRow->addWidget(m_cameraButton);
    firstRow->addWidget(m_attachButton);
    form->addLayout(firstRow);

    m_pendingPart = new QWidget(m_form);
    auto* pending = new QVBoxLayout(m_pendingPart);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(12);
    m_comment = new QPlainTextEdit(m_pendingPart);
    m_comment->setObjectName(QStringLiteral("commentBox"));
    m_comment->setPlaceholderText(kAddComment);
    m_comment->setFixedHeight(120);
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_comment->setTabChangesFocus(true);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &InternalDocAndAttachmentsView::limitComment);
    pending->addWidget(m_comment);
    auto* hintRow = new QHBoxLayout;
    auto* info = new QLabel(m_pendingPart);
    info->setPixmap(Utils::tintedIcon(QStringLiteral("info"), Theme::brandBlue).pixmap(18, 18));
    hintRow->addWidget(info);
    hintRow->addWidget(label(kSelectCategories, m_pendingPart, QStringLiteral("categoriesHint")));
    hintRow->addStretch(1);
    pending->addLayout(hintRow);
    m_categoryBox = new QWidget(m_pendingPart);
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    m_categoryLayout = new FlowLayout(m_categoryBox, 12, 12);
    pending->addWidget(m_categoryBox);
    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), m_pendingPart);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new QPushButton(QStringLiteral("Save"), m_pendingPart);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    for (QPushButton* b : {m_cancelButton, m_saveButton}) {
        b->setFixedSize(110, 42);
        b->setCursor(Qt::PointingHandCursor);
    }
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                       "border-radius: 4px; }")
            .arg(Theme::brandBlue.name()));
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 4px; } QPushButton:disabled { background: %2; }")
            .arg(Theme::brandBlue.name(), Theme::grey.name()));
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(35);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    pending->addLayout(buttons);
    form->addWidget(m_pendingPart);
    root->addWidget(m_form);

    connect(m_cameraButton, &QToolButton::clicked, this, [this] { detach(openCamera(), kLogPrefix); });
    connect(m_attachButton, &QToolButton::clicked, this, [this] { detach(attachFile(), kLogPrefix); });
    connect(m_cancelButton, &QPushButton::clicked, this, &InternalDocAndAttachmentsView::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, &InternalDocAndAttachmentsView::save);
}

void InternalDocAndAttachmentsView::render()
{
    renderTabs();
    renderList();
    renderForm();
}

void InternalDocAndAttachmentsView::renderTabs()
{
    const auto* loaded = m_bloc.loaded();
    for (int tab = 0; tab < 2; ++tab) {
        const QString name = tab == 0 ? kAttachments : kInternalDocuments;
        const qsizetype count = !loaded    ? 0
                                : tab == 0 ? loaded->attachments.size()
                                           : loaded->internalDocuments.size();
        m_tabs[tab]->setText(count > 0 ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name);
        m_tabs[tab]->setFixedHeight(tab == m_selectedTab ? 50 : 40);
        m_tabs[tab]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: black; border: none; "
                           "border-top-left-radius: 6px; border-top-right-radius: 6px; }")
                .arg(tabColor(tab).name()));
    }
    m_tabLine->setStyleSheet(
        QStringLiteral("#tabLine { background: %1; }").arg(tabColor(m_selectedTab).name()));
}

void InternalDocAndAttachmentsView::renderList()
{
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto* loaded = m_bloc.loaded();
    if (!loaded) {
        // Anything but the loaded state shows an empty page under the tabs.
        m_list->hide();
        m_empty->setText(QString());
        m_empty->show();
        return;
    }
    const bool onAttachments = m_selectedTab == 0;
    const QList<CaseSupplementalsModel>& list =
        onAttachments ? loaded->attachments : loaded->internalDocuments;
    if (list.isEmpty()) {
        m_list->hide();
        m_empty->setText(QStringLiteral("No ") + (onAttachments ? kAttachments : kInternalDocuments) +
                         QStringLiteral(" Found."));
        m_empty->show();
        return;
    }
    m_empty->hide();
    m_list->show();
    for (const CaseSupplementalsModel& supplement : list) {
        QWidget* row = entry(supplement, onAttachments);
        m_listLayout->addWidget(row);
        row->show();
    }
    m_listLayout->addStretch(1);
}

QWidget* InternalDocAndAttachmentsView::entry(const CaseSupplementalsModel& s, bool onAttachments)
{
    auto* frame = new QFrame(m_listBody);
    frame->setObjectName(QStringLiteral("supplementEntry"));
    frame->setStyleSheet(QStringLiteral("#supplementEntry { background: white; border: 1px solid %1; "
                                        "border-radius: 4px; }")
                             .arg(Theme::lightBlue.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);

    auto* first = new QHBoxLayout;
    auto* name = new QPushButton(Utils::buttonText(s.attachmentName), frame);
    name->setObjectName(QStringLiteral("supplementName"));
    name->setFlat(true);
    name->setCursor(Qt::PointingHandCursor);
    name->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; "
                                       "text-align: left; padding: 0; }")
                            .arg(Theme::brandBlue.name()));
    connect(name, &QPushButton::clicked, this, [this, s] {
        m_bloc.add(ViewAttachmentEvent{s.attachmentName, s.fileId, s.filePath, s.basePath});
    });
    first->addWidget(name);
    if (const auto sub = Utils::isValidString(s.subCategory))
        first->addWidget(label(QStringLiteral(" | ") + *sub, frame, QStringLiteral("supplementSubCategory")));
    first->addStretch(1);
    first->addWidget(
        label(Utils::getConvertedDateTime(s.attachedDateTime), frame, QStringLiteral("supplementDate")));
    layout->addLayout(first);

    if (Utils::isValidString(s.supplementalInfo.trimmed().toLower())) {
        auto* info = label(s.supplementalInfo, frame, QStringLiteral("supplementInfo"));
        info->setWordWrap(true);
        layout->addWidget(info);
    }

    auto* third = new QHBoxLayout;
    third->addWidget(label(Utils::isValidString(s.userDiplayName).value_or(QStringLiteral("N/A")), frame,
                           QStringLiteral("supplementUploader")));
    third->addStretch(1);
    auto* remove = new QToolButton(frame);
    remove->setObjectName(QStringLiteral("supplementDelete"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setIcon(Utils::tintedIcon(QStringLiteral("delete"), Theme::mandatoryRed));
    remove->setIconSize(QSize(22, 22));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this,
            [this, s, onAttachments] { detach(confirmDelete(s, onAttachments), kLogPrefix); });
    third->addWidget(remove);
    layout->addLayout(third);
    return frame;
}

void InternalDocAndAttachmentsView::renderForm()
{
    const auto* loaded = m_bloc.loaded();
    const bool uploading = loaded && loaded->isCaseSupplementLoading;
    m_progress->setVisible(uploading);
    m_form->setVisible(!uploading);
    const std::optional<QString> pending = PendingSupplementFile::instance().pendingSupplementFilePath();
    m_fileName->setText(pending ? SupplementRequests::fileNameOf(*pending) : kChooseFile);
    m_cameraButton->setIcon(
        Utils::tintedIcon(QStringLiteral("camera"), m_cameraCount >= 1 ? Theme::brandBlue : Theme::grey));
    m_pendingPart->setVisible(pending.has_value());
    m_saveButton->setEnabled(pending.has_value());

    while (QLayoutItem* item = m_categoryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList categories = !loaded              ? QStringList()
                                   : m_selectedTab == 0 ? loaded->attachmentCategories
                                                        : loaded->internalDocumentCategories;
    QStringList& selection =
        m_selectedTab == 0 ? m_selectedAttachmentCategories : m_selectedInternalCategories;
    for (const QString& category : categories) {
        auto* button = new QPushButton(Utils::buttonText(category), m_categoryBox);
        button->setObjectName(QStringLiteral("categoryButton"));
        button->setCheckable(true);
        button->setChecked(selection.contains(category));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                             "border-radius: 14px; padding: 6px 14px; }"
                                             "QPushButton:checked { background: %2; color: white; }")
                                  .arg(Theme::chipBlue.name(), Theme::brandBlue.name()));
        connect(button, &QPushButton::toggled, this, [this, category](bool on) {
            QStringList& chosen =
                m_selectedTab == 0 ? m_selectedAttachmentCategories : m_selectedInternalCategories;
            chosen.removeAll(category);
            if (on)
                chosen.append(category);
        });
        m_categoryLayout->addWidget(button);
        button->show();
    }
    m_categoryBox->setVisible(!categories.isEmpty());
}

void InternalDocAndAttachmentsView::requestTab(int tab)
{
    detach(switchTab(tab), kLogPrefix);
}

QCoro::Task<> InternalDocAndAttachmentsView::switchTab(int tab)
{
    if (m_switching)
        co_return;
    QPointer<InternalDocAndAttachmentsView> self(this);
    if (PendingSupplementFile::instance().isPending()) {
        m_switching = true;
        PopupRequest request;
        request.message = kDiscardQuestion;
        request.popupType = CommonPopupType::info;
        request.actions = Utils::yesNoButtons(QStringLiteral("Yes"), QStringLiteral("No"));
        const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
        if (!self)
            co_return;
        m_switching = false;
        if (!answer.is(QStringLiteral("Yes")))
            co_return;
        clearForm();
        PendingSupplementFile::instance().discard();
    }
    m_selectedTab = tab;
    render();
}

QCoro::Task<> InternalDocAndAttachmentsView::countCameras()
{
    QPointer<InternalDocAndAttachmentsView> self(this);
    int count = 0;
    try {
        count = co_await Utils::getCamerasLength();
    } catch (...) {
        Console::line(kLogPrefix, Console::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    m_cameraCount = count;
    render();
}

QCoro::Task<> InternalDocAndAttachmentsView::openCamera()
{
    if (m_cameraCount < 1) {
        Utils::showSnackBar(kNoCameras);
        co_return;
    }
    // Read before the wait: the page may be gone when the dialog answers.
    const qint64 caseId = m_caseId;
    const std::optional<CameraPicture> picture = co_await WindowsCamera::show(window());
    // Nothing came back: nothing changes. The pending file is process-wide, so a picture taken
    // while the page went away stays pending under the stations' discard rule.
    if (picture)
        PendingSupplementFile::instance().setPending(picture->path, picture->captured, caseId);
}

QCoro::Task<> InternalDocAndAttachmentsView::attachFile()
{
    QPointer<InternalDocAndAttachmentsView> self(this);
    const std::optional<QString> path = co_await Utils::getFile(FilePickType::any);
    // The page went with the session (a time-out under the open picker): the pick is not the
    // next session's file.
    if (!self)
        co_return;
    // A cancelled pick changes nothing; a picked file replaces (and a capture is deleted).
    if (path)
        PendingSupplementFile::instance().setPending(*path, false, m_caseId);
}

QCoro::Task<> InternalDocAndAttachmentsView::confirmDelete(CaseSupplementalsModel supplement,
                                                           bool onAttachments)
{
    QPointer<InternalDocAndAttachmentsView> self(this);
    PopupRequest request;
    request.message = kDeleteQuestion;
    request.popupType = CommonPopupType::confirm;
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes")},
                       PopupButton{QStringLiteral("No"), QStringLiteral("No")}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    if (!self || !answer.is(QStringLiteral("Yes")))
        co_return;
    m_bloc.add(DeleteCaseSupplementEvent{m_caseId, supplement.attachmentName, onAttachments,
                                         supplement.fileId,
                                         onAttachments ? kAttachmentsCategory : supplement.category});
}

void InternalDocAndAttachmentsView::save()
{
    const std::optional<QString> path = PendingSupplementFile::instance().pendingSupplementFilePath();
    if (!path)
        return;
    const QStringList selection = selectedCategories();
    if (!selection.isEmpty())
        m_joinedCategories = selection.join(u',');
    // The form keeps the comment and categories until the upload's outcome: a failure offers
    // them again with the file, a success empties the form.
    m_bloc.add(SaveCaseSupplementEvent{m_caseId, m_comment->toPlainText().trimmed(), m_joinedCategories,
                                       *path, m_caseStatus, SupplementRequests::fileNameOf(*path),
                                       m_selectedTab == 0});
    m_joinedCategories.clear();
}

void InternalDocAndAttachmentsView::cancel()
{
    clearForm();
    PendingSupplementFile::instance().discard();
    render();
}

void InternalDocAndAttachmentsView::clearForm()
{
    m_selectedInternalCategories.clear();
    m_selectedAttachmentCategories.clear();
    m_joinedCategories.clear();
    m_comment->clear();
}

void InternalDocAndAttachmentsView::limitComment()
{
    const QString text = m_comment->toPlainText();
    const Utils::EditedText kept =
        Utils::limitedEdit(m_commentBefore, text, m_comment->textCursor().position(), kCommentLimit);
    m_commentBefore = kept.text;
    if (kept.text == text)
        return;
    Utils::showEditedText(m_comment, kept);
}

#include "moc_InternalDocAndAttachmentsView.cpp"
