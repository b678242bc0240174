#include "view/case_assembly_module/case_assembly_bulk_mode/CurrentBulkScanOverlay.h"

#include "utils/Activity.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every "#" removed; six hex digits are opaque, eight are ARGB; anything else is no colour.
std::optional<QColor> colourOf(QString text)
{
    text.remove(QLatin1Char('#'));
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    if (!ok || (text.size() != 6 && text.size() != 8))
        return std::nullopt;
    return QColor::fromRgba(text.size() == 6 ? (0xFF000000u | value) : value);
}

QLabel* caption(const QString& name, const QString& title, const QString& value, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("<span style='color:%1'>%2</span><br><b>%3</b>")
                                 .arg(ThemeColor::grey, title.toHtmlEscaped(), value.toHtmlEscaped()),
                             parent);
    label->setObjectName(name);
    return label;
}

// A push button whose face is a row of labels: it asks for the room the row needs.
class BulkNextButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

CurrentBulkScanOverlay::CurrentBulkScanOverlay(QWidget* window, CaseAssemblyBulkBloc& bloc,
                                               std::function<void(BulkScanType)> onClose, int tickMs)
    : OverlayDialog(window, QColor(0, 0, 0, 138), false), m_bloc(bloc), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("bulkCurrentScansOverlay"));
    setAccessibleName(kTitle);
    setPanelAlignment(Qt::AlignTop | Qt::AlignHCenter, QMargins(0, 24, 0, 0));
    auto* column = new QVBoxLayout(panel());
    panel()->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    panel()->setMinimumWidth(900);
    m_field = new QLineEdit(panel());
    m_field->setObjectName(QStringLiteral("bulkOverlayScanField"));
    m_field->setPlaceholderText(QStringLiteral("Start Scanning"));
    m_field->setStyleSheet(
        QStringLiteral("border: 2px solid %1; padding: 6px;").arg(ThemeColor::successGreen));
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_field->text().trimmed();
        if (text.isEmpty())
            return;
        // Emptied on every scan: a repeated label would otherwise run into the next one.
        m_field->clear();
        m_bloc.add(SlideFetchRequested{text, true, false, std::nullopt});
    });
    connect(m_field, &QLineEdit::textChanged, this, [] { Utils::updateLastUpdatedTime(); });
    column->addWidget(m_field);
    auto* title = new QLabel(kTitle, panel());
    title->setObjectName(QStringLiteral("bulkOverlayTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    column->addWidget(title);
    m_body = new QWidget(panel());
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);

    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &CurrentBulkScanOverlay::tick);
    connect(&m_bloc, &BlocBase::stateChanged, this, &CurrentBulkScanOverlay::onState);

    if (const auto& current = m_bloc.state().currentVerifiedSlide) {
        m_bloc.currentScanList.append(*current);
        m_lastLabel = current->item.slideSequenceLabel;
        m_lastCase = current->item.caseId;
    }
    render();
    m_field->setFocus();
    restart();
}

CurrentBulkScanOverlay::~CurrentBulkScanOverlay()
{
    m_timer.stop();
}

QString CurrentBulkScanOverlay::accessionShown(const QString& accession)
{
    return accession.section(QLatin1Char(' '), 0, 0);
}

void CurrentBulkScanOverlay::restart()
{
    m_remaining = 5;
    m_timer.start();
    showSeconds();
}

void CurrentBulkScanOverlay::showSeconds()
{
    if (m_seconds)
        m_seconds->setText(QString::number(m_remaining));
}

void CurrentBulkScanOverlay::tick()
{
    if (m_done)
        return;
    if (m_remaining > 1) {
        --m_remaining;
        showSeconds();
        return;
    }
    finish(BulkScanType::autoClose);
}

void CurrentBulkScanOverlay::next()
{
    finish(BulkScanType::nextClose);
}

void CurrentBulkScanOverlay::finish(BulkScanType reason)
{
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    disconnect(&m_bloc, nullptr, this, nullptr);
    auto onClose = std::move(m_onClose);
    closeRoute(QDialog::Accepted);
    if (onClose)
        onClose(reason);
}

void CurrentBulkScanOverlay::mousePressEvent(QMouseEvent* event)
{
    // A tap on the barrier hands the scans over, as "Next" does.
    if (!panel()->geometry().contains(event->position().toPoint()))
        next();
    event->accept();
}

void CurrentBulkScanOverlay::onState()
{
    if (m_done)
        return;
    const auto& current = m_bloc.state().currentVerifiedSlide;
    const QString label = current ? current->item.slideSequenceLabel : QString();
    const qint64 caseId = current ? current->item.caseId : 0;
    const bool newSlide = label != m_lastLabel;
    const bool newCase = caseId != m_lastCase;
    m_lastLabel = label;
    m_lastCase = caseId;
    if (newSlide && current) {
        m_field->clear();
        m_field->setFocus();
        m_bloc.currentScanList.append(*current);
        restart();
    }
    if (newCase && current && !m_bloc.currentScanList.isEmpty()) {
        // The earlier case's scans go to verification; the newest stays shown.
        const BulkEntry newest = m_bloc.currentScanList.takeLast();
        m_bloc.pendingVerifyList.append(m_bloc.currentScanList);
        m_bloc.currentScanList = {newest};
        m_bloc.add(SlideMarkedAsVerified{false, std::nullopt});
    }
    if (newSlide || newCase)
        render();
}

void CurrentBulkScanOverlay::render()
{
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_next = nullptr;
    m_seconds = nullptr;
    const auto& current = m_bloc.state().currentVerifiedSlide;
    if (!current)
        return;
    const BulkScanItem& s = current->item;
    auto* row = new QWidget(m_body);
    auto* h = new QHBoxLayout(row);
    auto* last = new QLabel(
        QStringLiteral("Last Scanned<br><b>%1</b><br>%2<br>%3")
                .arg(s.displayLabel.toHtmlEscaped(), s.procedureName.toHtmlEscaped(),
                     s.cPTCodes.toHtmlEscaped()) +
            (s.isDuplicateSlide
                 ? QStringLiteral("<br><span style='color:%1'>Duplicate</span>").arg(ThemeColor::badgeRed)
                 : QString()),
        row);
    last->setObjectName(QStringLiteral("bulkOverlayLastScanned"));
    if (s.isDuplicateSlide) {
        // The duplicate tile's close icon drops the repeated scan and closes this overlay.
        auto* tile = new QWidget(row);
        auto* t = new QHBoxLayout(tile);
        t->setContentsMargins(0, 0, 0, 0);
        t->addWidget(last, 1);
        auto* drop = new QToolButton(tile);
        drop->setObjectName(QStringLiteral("bulkOverlayDuplicateClose"));
        drop->setFocusPolicy(Qt::NoFocus);
        drop->setAutoRaise(true);
        drop->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/close.svg"), QSize(20, 20))));
        drop->setToolTip(QStringLiteral("Remove"));
        connect(drop, &QToolButton::clicked, this,
                [this] { m_bloc.add(RemoveDuplicateBeforeAddRequested{}); });
        t->addWidget(drop, 0, Qt::AlignTop);
        h->addWidget(tile, 1);
    } else {
        h->addWidget(last, 1);
    }
    auto* middle = new QWidget(row);
    auto* m = new QVBoxLayout(middle);
    // The scans held here reach the box only when the overlay closes: the case's other slides
    // scanned into it are counted on top of the box's count, each label once.
    QSet<QString> held;
    for (const BulkEntry& e : std::as_const(m_bloc.currentScanList))
        if (e.item.caseId == s.caseId && !e.item.isSlideVerified && !e.item.isBarCodeMisMatch &&
            e.item.slideSequenceLabel != s.slideSequenceLabel)
            held.insert(e.item.slideSequenceLabel);
    const qint64 scanned = s.verifiedSlides + held.size() + 1;
    auto* accession = new QLabel(QStringLiteral("Accession #: %1 <span style='color:#FFA000'>(%2)</span>")
                                     .arg(accessionShown(s.accessionNumber).toHtmlEscaped())
                                     .arg(scanned),
                                 middle);
    accession->setObjectName(QStringLiteral("bulkOverlayAccession"));
    m->addWidget(accession);
    auto* values = new QHBoxLayout;
    const std::optional<QColor> bg = colourOf(s.pathologistBackgroundColor);
    const std::optional<QColor> fg = colourOf(s.pathologistFontColor);
    auto* path =
        new QLabel(s.pathologist.trimmed().isEmpty() ? QStringLiteral("N/A") : s.pathologist, middle);
    path->setObjectName(QStringLiteral("bulkOverlayPath"));
    path->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border: %3; border-radius: 10px; padding: 2px 8px;")
            .arg(bg ? bg->name(QColor::HexArgb) : QStringLiteral("white"),
                 fg ? fg->name(QColor::HexArgb) : ThemeColor::black,
                 bg ? QStringLiteral("none") : QStringLiteral("1px solid ") + ThemeColor::outlineGrey));
    auto* pathBox = new QVBoxLayout;
    auto* pathCaption = new QLabel(QStringLiteral("Path"), middle);
    pathCaption->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::grey));
    pathBox->addWidget(pathCaption);
    pathBox->addWidget(path);
    values->addLayout(pathBox);
    values->addWidget(
        caption(QStringLiteral("bulkOverlayFacility"), QStringLiteral("Facility"), s.facilityName, middle));
    values->addWidget(caption(QStringLiteral("bulkOverlayBlocks"), QStringLiteral("Blocks per case"),
                              s.blocksPerJar, middle));
    values->addWidget(caption(QStringLiteral("bulkOverlaySlides"), QStringLiteral("Slides"),
                              QStringLiteral("%1/%2").arg(scanned).arg(s.slidesCount), middle));
    m->addLayout(values);
    h->addWidget(middle, 2);
    // "Next", an alarm clock and the seconds left; the clock is drawn, as no bundled font has it.
    m_next = new BulkNextButton(row);
    m_next->setObjectName(QStringLiteral("bulkOverlayNext"));
    auto* inside = new QHBoxLayout(m_next);
    inside->setContentsMargins(12, 4, 12, 4);
    inside->setSpacing(6);
    auto* nextText = new QLabel(QStringLiteral("Next"), m_next);
    auto* alarm = new QLabel(m_next);
    alarm->setObjectName(QStringLiteral("bulkOverlayNextAlarm"));
    alarm->setPixmap(
        Utils::svgPixmap(QStringLiteral("assets/common/alarm.svg"), QSize(18, 18), QColor(Qt::white)));
    m_seconds = new QLabel(m_next);
    m_seconds->setObjectName(QStringLiteral("bulkOverlayNextSeconds"));
    for (QLabel* part : {nextText, alarm, m_seconds}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(part);
    }
    showSeconds();
    // A filled button, not white on the white panel.
    m_next->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }"
                       "QLabel { background: transparent; color: white; font-weight: 600; }")
            .arg(ThemeColor::brandBlue));
    m_next->setFocusPolicy(Qt::NoFocus);
    connect(m_next, &QPushButton::clicked, this, &CurrentBulkScanOverlay::next);
    h->addWidget(m_next);
    m_bodyLayout->addWidget(row);
}

void CurrentBulkScanOverlayOpener::open(std::function<void(BulkScanType)> onClose)
{
    if (!m_anchor)
        return;
    auto* overlay =
        new CurrentBulkScanOverlay(OverlayDialog::hostWindow(m_anchor), m_bloc, std::move(onClose), tickMs);
    m_current = overlay;
    overlay->showRoute();
}

void CurrentBulkScanOverlayOpener::dismiss()
{
    // The scans left in the overlay are handed over, as "Next" does.
    if (m_current)
        m_current->next();
}

#include "moc_CurrentBulkScanOverlay.cpp"
