#include "view/receiving_module/ScanReceiptWidget.h"

#include "app/CorvaLog.h"
#include "utils/Activity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingRules.h"
#include "view/widgets/CaseNotesRowLook.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The receipt field's text outlives the panel: a typed but unsent id is still there when the
// panel is drawn again (another page and back), as long as its package is open.
QString& receiptScannerText()
{
    static QString text;
    return text;
}

QPixmap removePicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/common/close_circle.svg"), QSize(18, 18));
}

} // namespace

void ScanReceiptWidget::drawIconsAhead()
{
    removePicture();
}

ScanReceiptWidget::ScanReceiptWidget(const ReceivedFromModel& item, QWidget* parent)
    : QWidget(parent), m_item(item), m_area(CorvaLog::current().get<ReceivingAreaBloc>())
{
    setObjectName(u"scanReceiptWidget"_s);
    setAttribute(Qt::WA_StyledBackground);
    // One sheet for the panel and everything in it: a receipt card drawn again restyles nothing.
    setStyleSheet(
        u"#scanReceiptWidget { background: #E5EEF5; border-radius: 8px; }"
        "#receiptHeading, #receiptCount { font-size: 16px; font-weight: 600; }"
        "#receiptHeading { color: #005A9E; }"
        "#receiptCount { color: #F1592D; }"
        "#receiptFieldBox { background: white; border: 1px solid #005A9E; border-radius: 12px; }"
        "QLineEdit#receiptField { border: none; font-size: 15px; }"
        "#receiptCard { background: white; border-radius: 6px; border-left: 8px solid #4CAF50; }"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(m_item.heading, this);
    heading->setObjectName(u"receiptHeading"_s);
    title->addWidget(heading);
    m_count = new QLabel(this);
    m_count->setObjectName(u"receiptCount"_s);
    title->addWidget(m_count);
    title->addStretch(1);
    auto* fieldBox = new QFrame(this);
    fieldBox->setObjectName(u"receiptFieldBox"_s);
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(8, 2, 2, 2);
    m_field = new QLineEdit(fieldBox);
    m_field->setObjectName(u"receiptField"_s);
    m_field->setPlaceholderText(kHint);
    m_field->setFrame(false);
    m_field->setText(receiptScannerText());
    fieldRow->addWidget(m_field, 1);
    m_send = new QToolButton(fieldBox);
    m_send->setObjectName(u"receiptSend"_s);
    m_send->setFocusPolicy(Qt::NoFocus);
    m_send->setAutoRaise(true);
    m_send->setIconSize(QSize(CaseNotesRowLook::kSuffixPx, CaseNotesRowLook::kSuffixPx));
    fieldRow->addWidget(m_send);
    fieldBox->setMinimumWidth(220);
    title->addWidget(fieldBox);
    column->addLayout(title);
    m_cards = new QWidget(this);
    m_grid = new QGridLayout(m_cards);
    m_grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cards);
    column->addStretch(1);

    auto updateSend = [this] {
        // The scan fields' own symbols: a light grey scanner was lost on the white field.
        m_send->setIcon(CaseNotesRowLook::suffixIcon(!m_field->text().trimmed().isEmpty()));
    };
    updateSend();
    connect(m_field, &QLineEdit::textChanged, this, [updateSend](const QString& text) {
        receiptScannerText() = text;
        updateSend();
    });
    connect(m_field, &QLineEdit::textEdited, this, [] { Utils::updateLastUpdatedTime(); });
    connect(m_field, &QLineEdit::returnPressed, this, &ScanReceiptWidget::submit);
    connect(m_send, &QToolButton::clicked, this, &ScanReceiptWidget::submit);

    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    connect(&m_area, &BlocBase::stateChanged, this, &ScanReceiptWidget::render);
    render();
}

ScanReceiptWidget::~ScanReceiptWidget() = default;

void ScanReceiptWidget::submit()
{
    if (Utils::navigatorKey().currentRoute() != Routes::receiving || m_field->text().isEmpty())
        return;
    const QString id = m_field->text().trimmed();
    m_field->clear();
    if (!id.isEmpty())
        m_area.add(ScanReceiptEvent{id});
}

void ScanReceiptWidget::handleBarcodeScan(const QString& code)
{
    // A scan typed into the focused field is handled by its Enter alone; a code typed into another
    // field (the facility search, which lets its focus go on Enter) is that field's.
    if (m_field->hasFocus() || !isVisible() || m_listener->lastEnterPressedInTextField())
        return;
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this))
        return;
    if (Utils::navigatorKey().currentRoute() != Routes::receiving || code.trimmed().isEmpty())
        return;
    Utils::updateLastUpdatedTime();
    m_area.add(ScanReceiptEvent{code.trimmed()});
}

void ScanReceiptWidget::render()
{
    // The package was left, finished or signed out of (or the next one is loading): its half-typed
    // id must not land on the next package or reach the next user.
    if (std::holds_alternative<ReceivingAreaInitial>(m_area.state())) {
        receiptScannerText().clear();
        m_field->clear();
    }
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    const auto& entries =
        loaded ? loaded->packageDetailsModel.packageLocationDetails : QList<PackageLocationDetails>{};
    const bool shown = loaded && loaded->selectedPackage && !entries.isEmpty() &&
                       loaded->selectedOfIndex >= 0 && loaded->selectedOfIndex < entries.size();
    // Without a package the screen shows another page: the panel keeps its state and shows with
    // its page, laid out once.
    if (isHidden() == shown && (shown || loaded))
        setVisible(shown);
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!shown)
        return;
    const PackageLocationDetails& entry = entries.at(loaded->selectedOfIndex);
    m_count->setText(u"(%1)"_s.arg(receiving::liveReceiptCount(entry)));
    int n = 0;
    for (const ScannedRecipient& r : entry.scannedRecipients) {
        if (r.isDeleted)
            continue;
        auto* card = new QFrame(m_cards);
        card->setObjectName(u"receiptCard"_s);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 4, 4, 4);
        auto* id = new QLabel(r.scannedId, card);
        id->setObjectName(u"receiptId"_s);
        id->setWordWrap(true);
        row->addWidget(id, 1);
        auto* remove = new QToolButton(card);
        remove->setObjectName(u"receiptRemove"_s);
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setAutoRaise(true);
        remove->setIcon(QIcon(removePicture()));
        const QString scannedId = r.scannedId;
        connect(remove, &QToolButton::clicked, this,
                [this, scannedId] { m_area.add(RemoveReceiptEvent{scannedId}); });
        row->addWidget(remove);
        m_grid->addWidget(card, n / 3, n % 3);
        if (m_cards->isVisible())
            card->show();
        ++n;
    }
    if (n == 0) {
        QWidget* none = Utils::noRecordsFoundWidget(kNoReceipts, 16, m_cards);
        none->setObjectName(u"receiptNone"_s);
        none->setMinimumHeight(std::max(40, int((window() ? window()->height() : 800) * 0.08)));
        m_grid->addWidget(none, 0, 0, 1, 3);
        if (m_cards->isVisible())
            none->show();
    }
}

#include "moc_ScanReceiptWidget.cpp"
