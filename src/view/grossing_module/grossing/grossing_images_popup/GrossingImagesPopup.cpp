#include "view/grossing_module/grossing/grossing_images_popup/GrossingImagesPopup.h"

#include "app/CorvaLog.h"
#include "data/repository/SupplementRequests.h"
#include "utils/Async.h"
#include "utils/DateTimeUtils.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/ThemeValues.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kLogPrefix = QStringLiteral("GrossingImagesPopup: ");
}

GrossingImagesPopup::GrossingImagesPopup(QWidget* window, Config config)
    : ImagesPopupBase(window,
                      {config.isAddImage, config.imagePath, config.isImageReady, config.isCapturedImage},
                      CorvaLog::current().get<GrossingBloc>(), QStringLiteral("grossingImagesPopup")),
      m_config(std::move(config)), m_bloc(CorvaLog::current().get<GrossingBloc>())
{
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("grossingImageCategories"));
    new FlowLayout(m_chips, 12, 12);
    setExtraRow(m_chips);
    m_bloc.add(GetGrossingImagesCategoriesEvent{});
    start();
}

GrossingImagesPopup::~GrossingImagesPopup() = default;

GrossingImagesPopup* GrossingImagesPopup::open(QWidget* window, Config config)
{
    auto* popup = new GrossingImagesPopup(window, std::move(config));
    popup->showRoute();
    return popup;
}

QCoro::Task<> GrossingImagesPopup::openFromAddButton(QWidget* window)
{
    QPointer<QWidget> host(window);
    const std::optional<AddStart> start = co_await startAdding(host, kLogPrefix);
    if (!start || !host)
        co_return;
    Config config;
    config.isAddImage = start->addPage;
    if (!start->addPage) {
        config.imagePath = start->imagePath;
        config.isImageReady = true;
        config.isCapturedImage = start->captured;
    }
    open(host, config);
}

QString GrossingImagesPopup::subCategoryOf(const QStringList& chosen)
{
    return chosen.join(QLatin1Char(','));
}

std::optional<qsizetype> GrossingImagesPopup::listSize() const
{
    const GrossingLoaded* loaded = m_bloc.loaded();
    return loaded ? std::optional<qsizetype>(loaded->grossingImages.size()) : std::nullopt;
}

// Recordings go up through the same state holder: each upload is told apart by its file, so a
// recording ending first neither ends the photo's upload nor lends it its outcome.
std::function<std::optional<ImagesPopupBase::Uploads>()> GrossingImagesPopup::uploadsReader() const
{
    GrossingBloc* bloc = &m_bloc;
    return [bloc]() -> std::optional<Uploads> {
        const GrossingLoaded* loaded = bloc->loaded();
        if (!loaded)
            return std::nullopt;
        return Uploads{loaded->uploadingFiles, loaded->lastEndedUpload, loaded->lastUploadFailed};
    };
}

bool GrossingImagesPopup::contentAvailable() const
{
    return m_bloc.loaded() != nullptr;
}

void GrossingImagesPopup::fillList(QVBoxLayout* list)
{
    const GrossingLoaded* loaded = m_bloc.loaded();
    if (!loaded)
        return;
    QWidget* body = list->parentWidget();
    for (const CaseSupplementalsModel& s : loaded->grossingImages) {
        QWidget* row = entry(
            body, s.attachmentName, Utils::getConvertedDateTime(s.attachedDateTime),
            Utils::isValidString(s.subCategory),
            Utils::isValidString(s.userDiplayName).value_or(QStringLiteral("N/A")), true,
            [this, s] {
                m_bloc.add(
                    grossing::ViewAttachmentEvent{s.attachmentName, s.fileId, s.filePath, s.basePath, false});
            },
            [this, s] { detach(confirmDelete(s.attachmentName, s.fileId, s.category), kLogPrefix); });
        list->addWidget(row);
        row->show();
    }
}

void GrossingImagesPopup::adopt(const QString& path, bool captured)
{
    pending().set(path, captured);
}

void GrossingImagesPopup::save()
{
    const std::optional<QString> path = pending().path();
    const GrossingLoaded* loaded = m_bloc.loaded();
    if (!path || !loaded)
        return;
    grossing::SaveCaseSupplementEvent event;
    event.isImage = true;
    event.caseId = loaded->caseInformation.caseId;
    event.filePath = *path;
    event.caseStatus = loaded->caseInformation.status;
    event.attachmentName = SupplementRequests::fileNameOf(*path);
    event.sequence = loaded->jarDetails.sequence;
    event.subCategory = subCategoryOf(m_chosen);
    beginUpload(*path);
    m_bloc.add(event);
}

void GrossingImagesPopup::focusAfterGalleryPick()
{
    // The next drawing of the add area places the focus: the first chip, or Save without chips.
    m_focusRequest = true;
    renderExtraRow();
}

void GrossingImagesPopup::toggle(const QString& category)
{
    if (m_chosen.contains(category))
        m_chosen.removeAll(category);
    else
        m_chosen.append(category);
    renderExtraRow();
}

void GrossingImagesPopup::renderExtraRow()
{
    const bool pendingNow = pending().isPending();
    // A picture that went (uploaded, cancelled) takes its ticks with it.
    if (m_wasPending && !pendingNow)
        m_chosen.clear();
    m_wasPending = pendingNow;
    const GrossingLoaded* loaded = m_bloc.loaded();
    const QStringList names = loaded ? loaded->grossingImagesCategories : QStringList();
    if (names != m_chipNames) {
        m_chipNames = names;
        for (QPushButton* b : m_chipButtons)
            b->deleteLater();
        m_chipButtons.clear();
        QWidget* previous = nullptr;
        for (int i = 0; i < names.size(); ++i) {
            const QString name = names.at(i);
            auto* chip = new QPushButton(Utils::buttonText(name), m_chips);
            chip->setObjectName(QStringLiteral("grossingImageCategory_%1").arg(i));
            chip->setProperty("name", name);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFocusPolicy(Qt::StrongFocus);
            chip->setAutoDefault(false);
            connect(chip, &QPushButton::clicked, this, [this, name] { toggle(name); });
            m_chips->layout()->addWidget(chip);
            if (previous)
                setTabOrder(previous, chip);
            previous = chip;
            m_chipButtons.append(chip);
        }
        m_chosen.erase(std::remove_if(m_chosen.begin(), m_chosen.end(),
                                      [&names](const QString& c) { return !names.contains(c); }),
                       m_chosen.end());
    }
    for (QPushButton* chip : m_chipButtons) {
        const bool chosen = m_chosen.contains(chip->property("name").toString());
        chip->setProperty("chosen", chosen);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                           "border-radius: 14px; padding: 6px 14px; } "
                                           "QPushButton:focus { border: 2px solid %3; }")
                                .arg(chosen ? Theme::brandBlue.name() : Theme::chipBlue.name(),
                                     chosen ? QStringLiteral("white") : Theme::brandBlue.name(),
                                     Theme::brandBlue.name()));
        chip->show();
    }
    if (m_focusRequest && m_chips->isVisible()) {
        m_focusRequest = false;
        if (!m_chipButtons.isEmpty())
            m_chipButtons.first()->setFocus(Qt::OtherFocusReason);
        else
            focusSave();
    }
}

QCoro::Task<> GrossingImagesPopup::confirmDelete(QString attachmentName, QString fileId, QString category)
{
    QPointer<GrossingImagesPopup> self(this);
    PopupRequest request;
    request.message = kDeleteQuestion;
    request.subText = QString();
    request.popupType = CommonPopupType::confirm;
    request.width = 500;
    request.clearPopupOpenOnClose = false; // this popup stays open beneath
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes"), ThemeColor::brandBlue},
                       PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    if (!self || !answer.is(QStringLiteral("Yes")))
        co_return;
    const GrossingLoaded* loaded = m_bloc.loaded();
    if (!loaded)
        co_return;
    grossing::DeleteCaseSupplementEvent event;
    event.isImage = true;
    event.caseId = loaded->caseInformation.caseId;
    event.attachmentName = attachmentName;
    event.fileId = fileId;
    event.category = category;
    event.sequence = loaded->jarDetails.sequence;
    m_bloc.add(event);
}

#include "moc_GrossingImagesPopup.cpp"
