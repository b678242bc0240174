/*
 * Shows a dialog for choosing the cassettes of one stain and reports the choice to
 * MicrotomyAreaBloc. The ticks are drawn from m_selection after each click, and Save appears or
 * hides by comparing it with the selected cassettes in the bloc's state. Callers go through the
 * static open, which shows the dialog, waits for it to finish and returns the chosen text. When
 * the change needs a confirmation, the dialog closes first with m_asks set, and open puts the
 * question and sends the event itself.
 */
#include "view/microtomy_module/stains/EditStainPopUp.h"

#include "app/CorvaLog.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/StainsRules.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/RouteAwait.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace stainsrules;

namespace {

QString checkBoxStyle()
{
    return QStringLiteral("QCheckBox { color: black; spacing: 8px; font-size: 16px; }");
}

} // namespace

// Takes its own copies of the stain, the selection and the numbers, so ticking changes nothing for
// the caller until Save.
EditStainPopUp::EditStainPopUp(QWidget* window, StainsModel stain, QStringList selection,
                               QStringList cassetteNumbers)
    : KeyedRoute(window), m_bloc(CorvaLog::current().get<MicrotomyAreaBloc>()), m_stain(std::move(stain)),
      m_selection(std::move(selection)), m_numbers(std::move(cassetteNumbers))
{
    setObjectName(QStringLiteral("editStainPopUp"));
    // An empty entry would count as a choice and leave a stray comma in the saved text: "" and "2"
    // would join to ",2".
    m_selection.removeAll(QString());
    if (const MicrotomyAreaLoaded* open = m_bloc.loaded())
        m_siteLabel = open->currentJar.sequenceLable.toUpper();

    QWidget* host = hostWindow(window);
    // The size used when there is no host window gives a width of min(900, 1024) = 900 and a
    // height of at most 480. A host 1000 wide gives 800.
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("editStainPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("editStainBody"));
    frame->setFixedWidth(std::min(900, int(area.width() * 0.8)));
    frame->setMaximumHeight(int(area.height() * 0.6));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 8, 0);
    QPushButton* close = padwidgets::closeIcon(30, header);
    close->setObjectName(QStringLiteral("editStainClose"));
    connect(close, &QPushButton::clicked, this, [this] { closeWith(); });
    auto* title = new QLabel(QStringLiteral("Edit Cassette"), header);
    title->setFont(Theme::font(20, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    // As wide as the close button on the other side, to balance the title between them.
    headerRow->addSpacing(close->width());
    headerRow->addWidget(title, 1);
    headerRow->addWidget(close);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("editStainBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(12);
    outer->addWidget(body, 1);
    auto* names = new QLabel(
        QStringLiteral("Panel Name : %1    Name : %2").arg(m_stain.testName, m_stain.procedureName), body);
    names->setObjectName(QStringLiteral("editStainNames"));
    names->setFont(Theme::font(14, QFont::DemiBold));
    column->addWidget(names);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    scroll->setMinimumHeight(120);
    QPalette white = scroll->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    scroll->viewport()->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    auto* boxes = new QWidget;
    boxes->setObjectName(QStringLiteral("editStainBoxes"));
    DialogParts::whiteBackground(boxes);
    auto* flow = new FlowLayout(boxes, 24, 12);
    // With one cassette or none there is no ALL box and m_all stays null, so render has to test
    // it.
    if (cassetteCount() > 1) {
        m_all = new QCheckBox(QStringLiteral("ALL"), boxes);
        m_all->setObjectName(QStringLiteral("editStainAll"));
        m_all->setStyleSheet(checkBoxStyle());
        connect(m_all, &QCheckBox::clicked, this, [this] { onTapOfAll(); });
        flow->addWidget(m_all);
    }
    for (const QString& number : m_numbers) {
        auto* box = new QCheckBox(Utils::buttonText(m_siteLabel + number), boxes);
        box->setObjectName(QStringLiteral("editStainCassette_") + number);
        box->setStyleSheet(checkBoxStyle());
        connect(box, &QCheckBox::clicked, this,
                [this, number](bool ticked) { onChangeOfCassette(number, ticked); });
        flow->addWidget(box);
        // Appended in the order of m_numbers: render pairs box i with number i, so the two lists
        // must keep the same length and order.
        m_boxes.append(box);
    }
    scroll->setWidget(boxes);
    column->addWidget(scroll, 1);

    m_save = new QPushButton(QStringLiteral("Save"), body);
    m_save->setObjectName(QStringLiteral("editStainSave"));
    m_save->setFixedSize(110, 42);
    m_save->setStyleSheet(Theme::primaryButtonStyle(QStringLiteral("border-radius: 6px;")));
    connect(m_save, &QPushButton::clicked, this, &EditStainPopUp::onSave);
    // Has the button's size and is shown whenever Save is hidden, so the rest of the dialog does
    // not move as the button comes and goes.
    m_saveSpace = new QWidget(body);
    m_saveSpace->setFixedSize(110, 42);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(m_save);
    saveRow->addWidget(m_saveSpace);
    saveRow->addStretch(1);
    column->addLayout(saveRow);
    render();
}

qint64 EditStainPopUp::cassetteCount() const
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    return open && open->microtomyCaseInfo ? open->microtomyCaseInfo->cassetteCount : 0;
}

QStringList EditStainPopUp::selectedCassette() const
{
    const MicrotomyAreaLoaded* open = m_bloc.loaded();
    return open ? open->selectedCassette.value_or(QStringList{}) : QStringList{};
}

// Brings the widgets in line with m_selection and has to follow each change to it. setChecked does
// not send clicked, so this does not call the handlers again.
void EditStainPopUp::render()
{
    const bool all = m_selection.contains(kAll);
    if (m_all)
        m_all->setChecked(all);
    // While kAll is chosen the single boxes are shown unticked. With the numbers 1, 2, 3 and a
    // selection of "2", only the second box is ticked.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes.at(i)->setChecked(!all && m_selection.contains(m_numbers.at(i)));
    const bool shown = dialogSaveShown(m_selection, selectedCassette());
    m_save->setVisible(shown);
    m_saveSpace->setVisible(!shown);
}

void EditStainPopUp::onTapOfAll()
{
    tapAll(m_selection);
    render();
}

// The box has already changed itself on the click; changeCassette settles what the selection
// becomes, and render then sets all the boxes to match it.
void EditStainPopUp::onChangeOfCassette(const QString& number, bool ticked)
{
    changeCassette(m_selection, number, ticked, cassetteCount());
    render();
}

// Ends the dialog in one of two ways: with the question still to be put, or with the event sent
// and the text as the result.
void EditStainPopUp::onSave()
{
    const QStringList previous = selectedCassette();
    const QString text = m_selection.join(QLatin1Char(','));
    if (dialogAsks(m_stain, previous, m_selection, m_numbers)) {
        // Closed without a value, so open must look at m_asks before it reads a missing value as a
        // cancelled dialog.
        m_asks = true;
        closeWith();
        return;
    }
    m_bloc.add(AddOrEditStainEvent{m_stain.copyWith({.cassetteNumber = text, .isPopupOverride = true}), false,
                                   false, false, true});
    closeWith(text);
}

// Escape is reported as handled even when a held Enter keeps the dialog open, so the key is not
// passed on from here.
bool EditStainPopUp::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    if (!enterHeld())
        closeWith();
    return true;
}

// The parameters are taken by value because the coroutine outlives the call; stain is needed again
// after the dialog has closed. Returns no text when the dialog is dismissed and also after the
// question, whatever the answer.
QCoro::Task<std::optional<QString>> EditStainPopUp::open(QWidget* window, StainsModel stain,
                                                         QStringList selection, QStringList cassetteNumbers)
{
    auto* dialog = new EditStainPopUp(window, stain, selection, cassetteNumbers);
    // Shared between the coroutine and the finished handler, so the outcome can be read after the
    // wait without touching the dialog, which may be gone by then.
    auto value = std::make_shared<QVariant>();
    auto asks = std::make_shared<bool>(false);
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, value, asks, chosen] {
        *value = dialog->value();
        *asks = dialog->m_asks;
        *chosen = dialog->m_selection.join(QLatin1Char(','));
    });
    // Shown only after the handler above is connected, so that a quick close cannot be missed.
    dialog->showRoute();
    co_await routeFinished(dialog);
    if (*asks) {
        PopupRequest popup;
        popup.message = kUpdateCassettes;
        popup.subText = kRemovingCancels;
        popup.popupType = CommonPopupType::confirm;
        popup.showCloseIcon = true;
        popup.actions = {
            PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
            PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
        const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(popup);
        // On Yes the event is built from the copies kept here, with the same values onSave would
        // have sent. Any other answer leaves the bloc as it was.
        if (answer.is(QStringLiteral("yes")))
            CorvaLog::current().get<MicrotomyAreaBloc>().add(
                AddOrEditStainEvent{stain.copyWith({.cassetteNumber = *chosen, .isPopupOverride = true}),
                                    false, false, false, true});
        co_return std::nullopt;
    }
    // Tests for a missing value and not for an empty text, since an empty selection also joins to
    // an empty string.
    if (!value->isValid())
        co_return std::nullopt;
    co_return value->toString();
}

#include "moc_EditStainPopUp.cpp"
