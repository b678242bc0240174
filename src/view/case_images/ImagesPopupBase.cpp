#include "view/case_images/ImagesPopupBase.h"

#include "data/Constants.h"
#include "data/repository/SupplementRequests.h"
#include "data/services/camera/CameraService.h"
#include "utils/Async.h"
#include "utils/Bloc.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/ThemeValues.h"
#include "utils/widgets/TintedIcon.h"
#include "view/widgets/windows_camera/WindowsCamera.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLogPrefix = QStringLiteral("ImagesPopup: ");
constexpr QSize kPanelSize{720, 620};
constexpr QSize kPreviewSize{660, 380};

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QToolButton* iconButton(QWidget* parent, const QString& name, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIconSize(QSize(30, 30));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // A focused button stands on a deeper blue.
    button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 6px; padding: 4px; } "
                                         "QToolButton:focus { background: %1; }")
                              .arg(Theme::chipBlue.name()));
    return button;
}

} // namespace

QCoro::Task<std::optional<ImagesPopupBase::AddStart>> ImagesPopupBase::startAdding(QPointer<QWidget> host,
                                                                                   QString logPrefix)
{
    int cameras = 0;
    try {
        cameras = co_await Utils::getCamerasLength();
    } catch (...) {
        Console::line(logPrefix, Console::describe(std::current_exception()));
    }
    if (!host)
        co_return std::nullopt;
    if (cameras < 1) {
        AddStart start;
        start.addPage = true;
        co_return start;
    }
    const std::optional<CameraPicture> picture = co_await WindowsCamera::show(host);
    if (!picture)
        co_return std::nullopt;
    if (!host) {
        if (picture->captured)
            Utils::deleteFileWithPath(picture->path);
        co_return std::nullopt;
    }
    AddStart start;
    start.imagePath = picture->path;
    start.captured = picture->captured;
    co_return start;
}

ImagesPopupBase::ImagesPopupBase(QWidget* window, Opening opening, BlocBase& uploader,
                                 const QString& objectName)
    : KeyedRoute(window), m_opening(std::move(opening)), m_uploader(uploader)
{
    setObjectName(objectName);
    build();
}

ImagesPopupBase::~ImagesPopupBase() = default;

void ImagesPopupBase::start()
{
    connect(&m_uploader, &BlocBase::stateChanged, this, &ImagesPopupBase::onUploaderState);
    if (m_opening.isAddImage)
        detach(requestCameraPicture(), kLogPrefix);
    else
        m_ready = true;
    if (m_opening.imagePath) {
        m_pending.set(*m_opening.imagePath, m_opening.isCapturedImage);
        m_ready = m_opening.isImageReady;
    }
    render();
    // The cameras are counted, and the focus placed, once the popup is on screen.
    QTimer::singleShot(0, this, [this] {
        detach(countCameras(), kLogPrefix);
        focusCamera();
    });
}

void ImagesPopupBase::build()
{
    QWidget* box = panel();
    box->setFixedSize(kPanelSize);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#overlayPanel { background: white; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(box);
    header->setObjectName(QStringLiteral("imagesHeader"));
    header->setFixedHeight(60);
    header->setStyleSheet(QStringLiteral("#imagesHeader { background: %1; border-top-left-radius: 8px; "
                                         "border-top-right-radius: 8px; }")
                              .arg(Theme::brandBlue.name()));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 10, 0);
    m_title =
        plainLabel(m_opening.isAddImage ? kAddTitle : kListTitle, header, QStringLiteral("imagesTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setFont(Theme::font(15, QFont::DemiBold));
    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("imagesCloseButton"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setIcon(Utils::tintedIcon(QStringLiteral("cancel"), Qt::white));
    m_closeButton->setIconSize(QSize(28, 28));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFocusPolicy(Qt::StrongFocus);
    headerLayout->addWidget(m_title, 1);
    headerLayout->addWidget(m_closeButton);
    layout->addWidget(header);

    m_content = new QStackedWidget(box);
    m_content->setObjectName(QStringLiteral("imagesContent"));
    m_preview = new QLabel(m_content);
    m_preview->setObjectName(QStringLiteral("imagePreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_progressPage = new QWidget(m_content);
    auto* progressLayout = new QVBoxLayout(m_progressPage);
    QWidget* circle = Utils::showCommonLoadingIndicatorWidget(m_progressPage);
    circle->setObjectName(QStringLiteral("imagesLoading"));
    progressLayout->addWidget(circle, 0, Qt::AlignCenter);
    m_message = plainLabel(QString(), m_content, QStringLiteral("imagesMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_list = new QScrollArea(m_content);
    m_list->setObjectName(QStringLiteral("imagesList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_listBody = new QWidget(m_list);
    m_listBody->setObjectName(QStringLiteral("imagesListBody"));
    m_listBody->setAttribute(Qt::WA_StyledBackground);
    m_listBody->setStyleSheet(QStringLiteral("#imagesListBody { background: white; }"));
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(16, 12, 12, 12);
    m_listLayout->setSpacing(12);
    m_list->setWidget(m_listBody);
    m_emptyPage = new QWidget(m_content);
    for (QWidget* page : {static_cast<QWidget*>(m_preview), m_progressPage, static_cast<QWidget*>(m_message),
                          static_cast<QWidget*>(m_list), m_emptyPage})
        m_content->addWidget(page);
    layout->addWidget(m_content, 1);

    m_addArea = new QFrame(box);
    m_addArea->setObjectName(QStringLiteral("addArea"));
    m_addArea->setAttribute(Qt::WA_StyledBackground);
    m_addArea->setStyleSheet(QStringLiteral("#addArea { background: %1; border-bottom-left-radius: 8px; "
                                            "border-bottom-right-radius: 8px; }")
                                 .arg(Theme::cardGrey.name()));
    auto* add = new QVBoxLayout(m_addArea);
    add->setContentsMargins(16, 12, 16, 14);
    add->setSpacing(12);
    m_progress = new QProgressBar(m_addArea);
    m_progress->setObjectName(QStringLiteral("uploadProgress"));
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(8);
    m_progress->setTextVisible(false);
    add->addWidget(m_progress);

    m_pickRow = new QFrame(m_addArea);
    m_pickRow->setObjectName(QStringLiteral("pickRow"));
    m_pickRow->setAttribute(Qt::WA_StyledBackground);
    m_pickRow->setStyleSheet(QStringLiteral("#pickRow { background: white; border-radius: 6px; }"));
    auto* pick = new QHBoxLayout(m_pickRow);
    pick->setContentsMargins(12, 4, 8, 4);
    m_fileName = new QPushButton(kChooseImage, m_pickRow);
    m_fileName->setObjectName(QStringLiteral("pendingFileName"));
    m_fileName->setFlat(true);
    m_fileName->setFocusPolicy(Qt::NoFocus);
    m_fileName->setCursor(Qt::PointingHandCursor);
    m_fileName->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; color: %1; }")
                                  .arg(Theme::darkGrey.name()));
    m_cameraButton = iconButton(m_pickRow, QStringLiteral("cameraButton"), QStringLiteral("Take a picture"));
    m_galleryButton =
        iconButton(m_pickRow, QStringLiteral("galleryButton"), QStringLiteral("Choose an image file"));
    m_galleryButton->setIcon(Utils::tintedIcon(QStringLiteral("image_pick"), Theme::brandBlue));
    pick->addWidget(m_fileName, 1);
    pick->addWidget(m_cameraButton);
    pick->addWidget(m_galleryButton);
    add->addWidget(m_pickRow);

    m_buttonRow = new QWidget(m_addArea);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), m_buttonRow);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new QPushButton(QStringLiteral("Save"), m_buttonRow);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    for (QPushButton* b : {m_cancelButton, m_saveButton}) {
        b->setFixedSize(110, 42);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(false);
    }
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; "
                       "border-radius: 4px; } QPushButton:focus { border: 2px solid %2; }")
            .arg(Theme::brandBlue.name(), Theme::lightBlue.name()));
    // Save glows light blue while it holds the focus.
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 4px; } QPushButton:focus { border: 3px solid %2; } "
                       "QPushButton:disabled { background: %3; }")
            .arg(Theme::brandBlue.name(), Theme::lightBlue.name(), Theme::grey.name()));
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(30);
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    add->addWidget(m_buttonRow);
    layout->addWidget(m_addArea);

    // One focus order: camera, gallery, Cancel, Save, the close button last.
    setTabOrder(m_cameraButton, m_galleryButton);
    setTabOrder(m_galleryButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_saveButton);
    setTabOrder(m_saveButton, m_closeButton);

    connect(this, &QDialog::finished, this, &ImagesPopupBase::onFinished);
    connect(m_closeButton, &QToolButton::clicked, this, &ImagesPopupBase::closePopup);
    connect(m_fileName, &QPushButton::clicked, this, [this] { detach(pickFile(false), kLogPrefix); });
    connect(m_galleryButton, &QToolButton::clicked, this, [this] { detach(pickFile(true), kLogPrefix); });
    connect(m_cameraButton, &QToolButton::clicked, this, [this] { detach(takePicture(), kLogPrefix); });
    connect(m_cancelButton, &QPushButton::clicked, this, &ImagesPopupBase::cancel);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (m_pending.isPending() && !isBusy())
            save();
    });
}

void ImagesPopupBase::render()
{
    const std::optional<qsizetype> size = listSize();
    const std::optional<QString> pending = m_pending.path();
    const bool content = contentAvailable();
    m_content->setVisible(content);
    if (!pending) {
        // A later picture may come under the same name (a new capture): decoded afresh then.
        m_previewPath.reset();
        m_previewPicture = QPixmap();
    }

    if (!content) {
        m_content->setCurrentWidget(m_emptyPage);
    } else if (pending) {
        // Decoded and scaled once per file: a redraw shows what was made for it.
        if (m_previewPath != pending) {
            m_previewPath = pending;
            QImageReader reader(*pending);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            // Shrunk to fit, never blown up.
            const bool fits =
                image.width() <= kPreviewSize.width() && image.height() <= kPreviewSize.height();
            m_previewPicture = image.isNull()
                                   ? QPixmap()
                                   : QPixmap::fromImage(fits ? image
                                                             : image.scaled(kPreviewSize, Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation));
        }
        if (m_previewPicture.isNull()) {
            m_preview->setPixmap(QPixmap());
            m_preview->setText(kUnsupportedPreview);
        } else {
            m_preview->setText(QString());
            m_preview->setPixmap(m_previewPicture);
        }
        m_content->setCurrentWidget(m_preview);
    } else if (!m_ready) {
        m_content->setCurrentWidget(m_progressPage);
    } else if (m_opening.isAddImage) {
        m_message->setText(kNoImagesSelected);
        m_content->setCurrentWidget(m_message);
    } else if (size && *size == 0) {
        m_message->setText(kNoImagesFound);
        m_content->setCurrentWidget(m_message);
    } else if (size) {
        while (QLayoutItem* item = m_listLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        fillList(m_listLayout);
        m_listLayout->addStretch(1);
        m_content->setCurrentWidget(m_list);
    } else {
        m_content->setCurrentWidget(m_emptyPage);
    }

    const bool addArea = content && size.has_value() && addAreaAvailable();
    m_addArea->setVisible(addArea);
    const bool uploading = uploaderLoading();
    m_progress->setVisible(uploading);
    m_pickRow->setVisible(!uploading);
    // The add area, whenever it comes (back) on screen, gives the focus to the camera button.
    const bool pickRowShown = addArea && !uploading;
    if (pickRowShown && !m_pickRowShown)
        QTimer::singleShot(0, this, [this] { focusCamera(); });
    m_pickRowShown = pickRowShown;
    m_buttonRow->setVisible(!uploading && pending.has_value());
    if (m_extraRow) {
        m_extraRow->setVisible(addArea && !uploading && pending.has_value());
        renderExtraRow();
    }
    m_cancelButton->setVisible(offersCancel());
    m_fileName->setText(pending ? Utils::buttonText(SupplementRequests::fileNameOf(*pending)) : kChooseImage);
    const QColor cameraColour = m_cameraCount >= 1 ? Theme::brandBlue : Theme::grey;
    m_cameraButton->setIcon(
        Utils::tintedIcon(pending ? QStringLiteral("cameraswitch") : QStringLiteral("camera"), cameraColour));
    m_saveButton->setEnabled(!isBusy());
    m_closeButton->setEnabled(!isBusy());
}

bool ImagesPopupBase::uploaderLoading() const
{
    const std::optional<Uploads> uploads = uploadsReader()();
    return uploads && !uploads->running.isEmpty();
}

bool ImagesPopupBase::uploadRuns(const QString& path) const
{
    const std::optional<Uploads> uploads = uploadsReader()();
    return uploads && uploads->running.contains(path);
}

bool ImagesPopupBase::uploadFailed(const QString& path) const
{
    // An end the state holder could not tell (another load took its place) keeps the picture.
    const std::optional<Uploads> uploads = uploadsReader()();
    return !uploads || uploads->lastEnded != path || uploads->lastFailed;
}

void ImagesPopupBase::onUploaderState()
{
    const bool runs = m_uploadingPath && uploadRuns(*m_uploadingPath);
    const bool ended = m_uploadSeen && !runs;
    m_uploadSeen = runs;
    if (ended && !m_closed) {
        const QString path = *m_uploadingPath;
        m_uploadingPath.reset();
        // A failed upload keeps the picture pending, with Save, in either mode.
        if (!uploadFailed(path)) {
            m_pending.uploaded(path);
            if (m_opening.isAddImage) {
                m_closed = true;
                closeWith();
                return;
            }
        }
        render();
        focusCamera();
        return;
    }
    render();
}

void ImagesPopupBase::closePopup()
{
    // While its upload is out the popup stays: only the outcome tells whether the picture may go,
    // and the popup closes or offers Save again by itself once it is known.
    if (m_closed || isBusy())
        return;
    m_closed = true;
    const bool discarded = letPendingGo();
    closeWith();
    if (discarded)
        Utils::showSnackBar(kChangesDiscarded);
}

void ImagesPopupBase::onFinished()
{
    // Closed past closePopup (a sign-out closes every screen dialog itself): a picture the popup
    // owns still goes, without a word to a user who is leaving.
    if (m_closed)
        return;
    m_closed = true;
    letPendingGo();
}

bool ImagesPopupBase::letPendingGo()
{
    if (!m_pending.isPending())
        return false;
    if (isBusy()) {
        // The picture is on its way up: it is not discarded, and a file the popup owns goes
        // once the upload is over.
        m_pending.discardWhen(m_uploader, [read = uploadsReader(), path = *m_pending.path()] {
            const std::optional<Uploads> uploads = read();
            return !uploads || !uploads->running.contains(path);
        });
        return false;
    }
    m_pending.discard();
    return true;
}

void ImagesPopupBase::cancel()
{
    m_pending.discard();
    render();
    focusCamera();
}

void ImagesPopupBase::focusCamera()
{
    if (m_cameraButton->isVisible())
        m_cameraButton->setFocus(Qt::OtherFocusReason);
}

void ImagesPopupBase::focusSave()
{
    if (m_saveButton->isVisible())
        m_saveButton->setFocus(Qt::OtherFocusReason);
}

bool ImagesPopupBase::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePopup();
        return true;
    }
    if (event->key() == Qt::Key_Tab && isFocusOnNothing()) {
        focusCamera();
        return true;
    }
    return false;
}

void ImagesPopupBase::focusMovedToNothing()
{
    render();
}

QCoro::Task<> ImagesPopupBase::countCameras()
{
    QPointer<ImagesPopupBase> self(this);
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

QCoro::Task<> ImagesPopupBase::requestCameraPicture()
{
    QPointer<ImagesPopupBase> self(this);
    const std::optional<QString> path = co_await Utils::getImage();
    if (!self)
        co_return;
    m_ready = true;
    if (path && !m_pending.isPending())
        adopt(*path, false);
    render();
}

QCoro::Task<> ImagesPopupBase::pickFile(bool fromGallery)
{
    QPointer<ImagesPopupBase> self(this);
    const std::optional<QString> path =
        co_await Utils::getFile(FilePickType::custom, Constants::supportedImagesTypes());
    // A cancelled pick changes nothing.
    if (!self || m_closed || !path)
        co_return;
    adopt(*path, false);
    render();
    if (fromGallery)
        focusAfterGalleryPick();
    else
        focusCamera();
}

void ImagesPopupBase::focusAfterGalleryPick()
{
    if (focusSaveAfterGalleryPick())
        focusSave();
    else
        focusCamera();
}

void ImagesPopupBase::setExtraRow(QWidget* row)
{
    auto* add = static_cast<QVBoxLayout*>(m_addArea->layout());
    add->insertWidget(add->indexOf(m_buttonRow), row);
    m_extraRow = row;
}

QCoro::Task<> ImagesPopupBase::takePicture()
{
    if (m_cameraCount < 1) {
        Utils::showSnackBar(kNoCameras);
        co_return;
    }
    QPointer<ImagesPopupBase> self(this);
    const std::optional<CameraPicture> picture =
        co_await WindowsCamera::show(this, QColor(255, 255, 255, 31));
    if (!self || m_closed) {
        // Nobody takes the picture any more.
        if (picture && picture->captured)
            Utils::deleteFileWithPath(picture->path);
        co_return;
    }
    if (!picture)
        co_return;
    adopt(picture->path, picture->captured);
    render();
    focusCamera();
}

QWidget* ImagesPopupBase::entry(QWidget* parent, const QString& name, const QString& date,
                                const std::optional<QString>& subCategory, const QString& uploader,
                                bool deletable, std::function<void()> onView, std::function<void()> onDelete)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("imageEntry"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#imageEntry { background: white; border: 1px solid %1; border-radius: 6px; }")
            .arg(Theme::lightBlue.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    auto* first = new QHBoxLayout;
    auto* link = new QPushButton(Utils::buttonText(name), frame);
    link->setObjectName(QStringLiteral("imageName"));
    link->setFlat(true);
    link->setFocusPolicy(Qt::NoFocus);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; "
                                       "text-align: left; padding: 0; }")
                            .arg(Theme::brandBlue.name()));
    connect(link, &QPushButton::clicked, this, std::move(onView));
    first->addWidget(link);
    first->addStretch(1);
    first->addWidget(plainLabel(date, frame, QStringLiteral("imageDate")));
    layout->addLayout(first);
    if (subCategory)
        layout->addWidget(plainLabel(*subCategory, frame, QStringLiteral("imageSubCategory")));
    auto* last = new QHBoxLayout;
    last->addWidget(plainLabel(uploader, frame, QStringLiteral("imageUploader")));
    last->addStretch(1);
    if (deletable) {
        auto* remove = new QToolButton(frame);
        remove->setObjectName(QStringLiteral("imageDelete"));
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setIcon(Utils::tintedIcon(QStringLiteral("delete"), Theme::mandatoryRed));
        remove->setIconSize(QSize(22, 22));
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, std::move(onDelete));
        last->addWidget(remove);
    }
    layout->addLayout(last);
    return frame;
}

#include "moc_ImagesPopupBase.cpp"
