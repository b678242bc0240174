#include "view/grossing_module/grossing/GrossingHeader.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "view/grossing_module/grossing/audio/AudioRecorder.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/CaseHeaderLook.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label that acts on a click.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QToolButton* headerButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    return CaseHeaderLook::iconButton(name, asset, tip, parent);
}

QPixmap savePicture(bool active)
{
    return Utils::svgPixmap(QStringLiteral("assets/common/save.svg"), QSize(26, 26),
                            active ? QColor(Qt::white) : Theme::grey);
}

} // namespace

GrossingHeader::GrossingHeader(QString caseTypeDisplayName, GrossingScreenActions& actions, QWidget* parent)
    : QWidget(parent), m_caseTypeDisplayName(std::move(caseTypeDisplayName)), m_actions(actions)
{
    setObjectName(QStringLiteral("grossingHeader"));
    CaseHeaderLook::apply(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The save button turns white at the form's first edit: drawn while the screen waits.
    QTimer::singleShot(0, this, [] { savePicture(true); });
}

void GrossingHeader::requestRender()
{
    if (m_renderRequested)
        return;
    m_renderRequested = true;
    QTimer::singleShot(0, this, [this] {
        m_renderRequested = false;
        render();
    });
}

void GrossingHeader::renderSave()
{
    if (!m_save)
        return;
    const bool active = m_actions.isSaveActive();
    m_save->setIcon(QIcon(savePicture(active)));
    m_save->setEnabled(active);
}

QWidget* GrossingHeader::finishButton(QWidget* parent)
{
    const std::optional<bool> finish = m_actions.finishButton();
    if (!finish)
        return nullptr;
    const bool value = *finish;
    QWidget* button = Utils::buildFinishButton(
        QStringLiteral("Finish"),
        [self = QPointer<GrossingHeader>(this), value] {
            if (self && !self->m_actions.isFinishInProgress())
                detach(self->m_actions.finish(value), QStringLiteral("Error finishing the jar: "));
        },
        parent);
    button->setObjectName(QStringLiteral("grossingFinish"));
    return button;
}

void GrossingHeader::requestFinish()
{
    if (m_finishRequested)
        return;
    m_finishRequested = true;
    QTimer::singleShot(0, this, [this] {
        m_finishRequested = false;
        // A whole render on its way draws the button as well.
        if (m_renderRequested)
            return;
        if (!m_content) {
            render();
            return;
        }
        // The form's page only: the print button is then the last before the Finish button.
        if (!m_content->findChild<QWidget*>(QStringLiteral("grossingPrintButton"),
                                            Qt::FindDirectChildrenOnly))
            return;
        delete m_finish;
        m_finish = finishButton(m_content);
        if (m_finish) {
            m_content->layout()->addWidget(m_finish);
            m_finish->show();
        }
    });
}

void GrossingHeader::render()
{
    const GrossingLoaded* s = CorvaLog::current().get<GrossingBloc>().loaded();
    if (!s)
        return;
    // Built apart and shown once in place: widgets made inside the shown header would each be
    // shown on a later turn of the event loop, with a layout pass apiece.
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(12, 4, 12, 4);
    const CaseInfoModel& info = s->caseInformation;
    line->addWidget(Utils::priorityColor(info.priority, QMargins(4, 4, 4, 4), content));

    auto* block = new QWidget(content);
    block->setMaximumWidth(
        GrossingViewRules::headerBlockMaxWidth(s->specimenInfo.siteName, info.patientName));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* patientRow = new QHBoxLayout;
    const QString patientName = s->specimenInfo.patientName;
    auto* patient = new ClickLabel(
        GrossingViewRules::patientNameShown(info.patientName),
        [patientName] {
            Utils::copyText(patientName);
            Utils::showSnackBar(GrossingViewRules::kPatientCopied);
        },
        block);
    patient->setObjectName(QStringLiteral("grossingPatientName"));
    patient->setTextFormat(Qt::PlainText); // the back end's names, never markup
    patient->setFont(Utils::pixelFont(CaseHeaderLook::kTitlePx, QFont::DemiBold));
    if (info.patientName.size() > 37)
        patient->setToolTip(Utils::plainToolTip(info.patientName));
    patientRow->addWidget(patient);
    auto* dob = new QLabel(QStringLiteral(" - ") + info.dob, block);
    dob->setObjectName(QStringLiteral("grossingDob"));
    dob->setTextFormat(Qt::PlainText);
    dob->setFont(Utils::pixelFont(CaseHeaderLook::kTitlePx, QFont::DemiBold));
    patientRow->addWidget(dob);
    patientRow->addStretch(1);
    lines->addLayout(patientRow);
    auto* site = new QLabel(GrossingViewRules::siteNameShown(s->specimenInfo.siteName), block);
    site->setObjectName(QStringLiteral("grossingSiteName"));
    site->setTextFormat(Qt::PlainText);
    site->setFont(Utils::pixelFont(CaseHeaderLook::kLinePx));
    if (s->specimenInfo.siteName.size() > 60)
        site->setToolTip(Utils::plainToolTip(s->specimenInfo.siteName));
    lines->addWidget(site);
    line->addWidget(block);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(40);
    divider->setStyleSheet(QStringLiteral("color: white;"));
    line->addWidget(divider);
    auto* caseBlock = new QWidget(content);
    auto* caseLines = new QVBoxLayout(caseBlock);
    caseLines->setContentsMargins(0, 0, 0, 0);
    auto* accRow = new QHBoxLayout;
    const QString accession = info.accessionNumber;
    auto* acc = new ClickLabel(
        accession,
        [accession] {
            Utils::copyText(accession);
            Utils::showSnackBar(GrossingViewRules::kAccessionCopied);
        },
        caseBlock);
    acc->setObjectName(QStringLiteral("grossingAccession"));
    acc->setFont(Utils::pixelFont(CaseHeaderLook::kTitlePx, QFont::DemiBold));
    accRow->addWidget(acc);
    auto* caseType = new QLabel(QStringLiteral("(") + m_caseTypeDisplayName + QStringLiteral(")"), caseBlock);
    caseType->setObjectName(QStringLiteral("grossingCaseType"));
    caseType->setFont(Utils::pixelFont(CaseHeaderLook::kTitlePx, QFont::DemiBold));
    accRow->addWidget(caseType);
    accRow->addStretch(1);
    caseLines->addLayout(accRow);
    auto* jars = new QLabel(QStringLiteral("Jar(s): ") + info.jarsInfo, caseBlock);
    jars->setObjectName(QStringLiteral("grossingJars"));
    jars->setFont(Utils::pixelFont(CaseHeaderLook::kLinePx));
    caseLines->addWidget(jars);
    line->addWidget(caseBlock);
    line->addStretch(1);

    const bool onForm = s->currentIndex == 0;
    if (s->enableAudioRecording && onForm) {
        auto* record = new QToolButton(content);
        record->setObjectName(QStringLiteral("grossingRecordButton"));
        record->setFocusPolicy(Qt::NoFocus);
        record->setToolTip(QStringLiteral("Record"));
        record->setFixedSize(42, 42);
        record->setText(QStringLiteral("\u25CF"));
        record->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const AudioRecorder::SharedState& audio = AudioRecorder::shared();
        const QString colour = audio.isSavedAudioOpen ? ThemeColor::grey
                               : m_blinkRed           ? ThemeColor::mandatoryRed
                                                      : QStringLiteral("white");
        // A ring round the dot: it reads as a button, not as a status light.
        record->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-size: 22px; border: 2px solid %1; "
                           "border-radius: 21px; }"
                           "QToolButton:hover, QToolButton:focus { background: %2; }")
                .arg(colour, ThemeColor::brandBluePressed));
        connect(record, &QToolButton::clicked, this, [this] {
            AudioRecorder::SharedState& audio = AudioRecorder::shared();
            if (audio.isSavedAudioOpen || AudioRecorder::isOverlayShown())
                return;
            audio.isPlayerShown = false;
            audio.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
            AudioRecorder::showOverLay(window() ? window()->size() : size(),
                                       [self = QPointer<GrossingHeader>(this)](std::function<void()> f) {
                                           if (f)
                                               f();
                                           if (self)
                                               self->render();
                                       });
        });
        line->addWidget(record);
    }
    if (onForm) {
        auto* save = headerButton(QStringLiteral("grossingSaveButton"),
                                  QStringLiteral("assets/common/save.svg"), QStringLiteral("Save"), content);
        m_save = save;
        renderSave();
        connect(save, &QToolButton::clicked, this, [this] {
            GrossingScreenActions::SaveOptions options;
            options.reloadBlocOnSave = true;
            detach(m_actions.saveGrossing(false, options),
                   QStringLiteral("Error saving the grossing form: "));
        });
        line->addWidget(save);
    }
    auto* home = headerButton(QStringLiteral("grossingHomeButton"), QStringLiteral("assets/common/home.svg"),
                              QStringLiteral("Home"), content);
    const AudioRecorder::SharedState& audio = AudioRecorder::shared();
    home->setEnabled(
        !(audio.isAudioOverlayActive && audio.playingFromWhichPage == PlayingFromWhichPage::audioRecorder));
    connect(home, &QToolButton::clicked, this, &GrossingHeader::homePressed);
    line->addWidget(home);
    if (onForm) {
        const auto formState = CorvaLog::current().get<GrossingAreaBloc>().loadedState();
        const bool siteNotSubmitted = formState && formState->siteNotSubmitted;
        // The plain printer, white, as on the other headers; grey while inactive.
        auto* print =
            headerButton(QStringLiteral("grossingPrintButton"), QStringLiteral("assets/common/print.svg"),
                         QStringLiteral("Print"), content);
        if (siteNotSubmitted)
            print->setIcon(QIcon(
                Utils::svgPixmap(QStringLiteral("assets/common/print.svg"), print->iconSize(), Theme::grey)));
        print->setEnabled(!siteNotSubmitted);
        connect(print, &QToolButton::clicked, this, &GrossingHeader::printPressed);
        line->addWidget(print);
        m_finish = finishButton(content);
        if (m_finish)
            line->addWidget(m_finish);
    }
    m_content = content;

    QLayout* row = layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->addWidget(content);
    content->show();

    // The header's refresh, for the audio notes and the state holder.
    AudioRecorder::shared().caseHeaderRefresh =
        [self = QPointer<GrossingHeader>(this)](std::function<void()> f) {
            if (f)
                f();
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->render();
                });
        };
}

#include "moc_GrossingHeader.cpp"
