/*
 * Renders a settings form from a state holder and feeds the user's input back to it. Input becomes
 * events added to m_bloc, and stateChanged runs render(), which copies the state into the widgets.
 * The constructor sets up the loading page and the fixed frame of the form, the first showEvent()
 * sends the opening event, and the first render() that finds the state no longer loading builds
 * the rows. The field builders register their widgets in m_fields, m_magazineBoxes and
 * m_clearButtons, and render() updates them through these lists. The round trip from widget to
 * state and back ends because a text is written only where it differs.
 */
#include "view/widgets/DeviceSettingsWidget.h"

#include "app/CorvaLog.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Keys = DeviceSettingKeys;

namespace {

// The text format is set to rich text outright, so markup in the helper's result is rendered
// whatever Qt's own detection would make of the string.
QLabel* heading(const QString& text, bool required, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(Utils::headdingWithAsterisk(text, required));
    return label;
}

// Puts a heading above its input. Both end up as children of the box, the label by setParent() and
// the input through the layout, so the parent they were created with holds them only until this
// call.
QWidget* labelled(QLabel* label, QWidget* input, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label->setParent(box);
    column->addWidget(label);
    column->addWidget(input);
    return box;
}

// A list entry: long entries (print service addresses) wrap instead of being cut at the list's
// edge.
QLabel* entryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(12, 10, 12, 10);
    label->setWordWrap(true);
    // A minimum of 1 and the Ignored policy stop a long unbroken entry from forcing its width on
    // the list: the label takes the width it is given and wraps within it.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The picker fields show the start of their text whenever they are not being edited.
class ShowStartOnFocusOut : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->setCursorPosition(0);
        // The filter only watches: passing on the base result lets the field handle the focus
        // change itself as well.
        return QObject::eventFilter(watched, event);
    }
};

// The second rule matches one object name, which textFieldContainer() composes from
// "deviceSetting_" and the cell's key. The grey look therefore follows the key and not the
// read-only flag, and the key and this selector have to change together.
QString fieldStyle()
{
    return Theme::textFieldStyle(10) +
           QStringLiteral("QLineEdit#deviceSetting_controlscanid { background: %1; color: %2; }")
               .arg(ThemeColor::fieldDisabled, ThemeColor::readOnlyText);
}

} // namespace

DeviceSettingsWidget::DeviceSettingsWidget(bool fromLogin, ModuleName module, QWidget* parent)
    : QWidget(parent), m_bloc(std::make_unique<DeviceSettingsBloc>(
                           module, fromLogin, CorvaLog::current().get<WorkstationConfigSource>()))
{
    setObjectName(QStringLiteral("deviceSettingsView"));
    // The white Window colour is inherited by the child widgets, so m_form, which fills its own
    // background too, comes out white as well.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Only the page after sign-in carries its own title bar and the back action with the exit
    // question.
    if (fromLogin) {
        auto* bar = new QLabel(QStringLiteral("Device Settings"), this);
        bar->setObjectName(QStringLiteral("deviceSettingsTitleBar"));
        bar->setFixedHeight(64);
        bar->setContentsMargins(24, 0, 24, 0);
        bar->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 20px; font-weight: 600;")
                               .arg(ThemeColor::brandBlue));
        outer->addWidget(bar);
        installBackAction(this, [this] { backAction(); });
    }
    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    outer->addWidget(body, 1);

    m_loading = new QWidget(body);
    m_loading->setObjectName(QStringLiteral("deviceSettingsLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(Utils::suggestionsLoadingWidget(m_loading), 0, Qt::AlignCenter);
    // The loading page has to be added first: it takes index 0, and the scroll area added by
    // buildUIDeviceSettings() takes index 1, which render() selects by number.
    m_stack->addWidget(m_loading);

    buildUIDeviceSettings();
    m_stack->setCurrentWidget(m_loading);
    // Connected last, when the widgets that render() touches exist. The event that opens the form
    // is sent later still, from showEvent().
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &DeviceSettingsWidget::render);
}

DeviceSettingsWidget::~DeviceSettingsWidget() = default;

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* DeviceSettingsWidget::buildSectionCard(const QString& title, QVBoxLayout** rows)
{
    // An empty title makes the main card, any other title the printer card. The object name chosen
    // here is also the selector of the style rule below, so the background and rounding stay on
    // the card and do not spread to the fields inside it.
    auto* card = new QFrame(m_form);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setObjectName(title.isEmpty() ? QStringLiteral("deviceSettingsMainCard")
                                        : QStringLiteral("deviceSettingsPrinterCard"));
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                            .arg(card->objectName(), ThemeColor::sectionCard));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, card);
        label->setObjectName(QStringLiteral("deviceSettingsPrinterCardTitle"));
        label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
        column->addWidget(label);
        column->addSpacing(16);
    }
    *rows = new QVBoxLayout;
    (*rows)->setSpacing(16);
    // The caller gets the rows layout back empty, and buildRows() fills it later. The card's
    // layout owns it from here on.
    column->addLayout(*rows);
    return card;
}

// Builds what does not depend on the configuration: title, two empty cards and the buttons. Title
// and button text are read from the state once, here, and render() does not refresh them, so they
// have to be right before the configuration is read.
void DeviceSettingsWidget::buildUIDeviceSettings()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the viewport, which matters because the horizontal scroll bar
    // is switched off and could not reach anything beyond the edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget(scroll);
    m_form->setAutoFillBackground(true);
    m_form->setObjectName(QStringLiteral("deviceSettingsForm"));
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    m_stationTitle = new QLabel(state().title(), m_form);
    m_stationTitle->setObjectName(QStringLiteral("deviceSettingsStationTitle"));
    m_stationTitle->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    column->addWidget(m_stationTitle);
    m_mainCard = buildSectionCard(QString(), &m_mainRows);
    column->addWidget(m_mainCard);
    // The gap is a widget and not layout spacing so that render() can hide it when one of the
    // cards is hidden.
    m_gapBetweenCards = new QWidget(m_form);
    m_gapBetweenCards->setFixedHeight(24);
    column->addWidget(m_gapBetweenCards);
    m_printerCard = buildSectionCard(QStringLiteral("Printer Configuration"), &m_printerRows);
    column->addWidget(m_printerCard);
    column->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QString buttonStyle =
        Theme::primaryButtonStyle(QStringLiteral("font-size: 16px; font-weight: 600; padding: 0 20px;"));
    m_back = new QPushButton(QStringLiteral("Back"), m_form);
    m_back->setObjectName(QStringLiteral("deviceSettingsBack"));
    m_back->setMinimumSize(100, 50);
    m_back->setStyleSheet(buttonStyle);
    m_back->hide();
    // After sign-in the bloc decides how to get back to the choice of station; inside a station
    // home the form only reports the wish and leaves the change of page to whoever listens to
    // backRequested().
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (fromLogin())
            m_bloc->add(ChooseAnotherStation{});
        else
            emit backRequested();
    });
    buttons->addWidget(m_back);
    buttons->addSpacing(16);
    m_saveButton = new QPushButton(state().buttonText(), m_form);
    m_saveButton->setObjectName(QStringLiteral("deviceSettingsSave"));
    m_saveButton->setMinimumSize(100, 50);
    m_saveButton->setStyleSheet(
        buttonStyle +
        QStringLiteral(" QPushButton:disabled { background: %1; }").arg(ThemeColor::readOnlyText));
    m_saveButton->hide();
    // A click while the state says it is saving adds no event, so an impatient double click does
    // not ask for a second save during the first.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (!state().saving)
            m_bloc->add(SaveDeviceSettings{});
    });
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    scroll->setWidget(m_form);
    m_stack->addWidget(scroll);
}

void DeviceSettingsWidget::buildRows()
{
    // The rows are laid out once, when the configuration has been read.
    m_rowsBuilt = true;
    // A copy, so the rows being walked stay the same even if the bloc's state changes while
    // widgets are built and connected.
    const DeviceSettingsState s = state();
    for (const DeviceSettingsRow& row : s.rows)
        (row.printer ? m_printerRows : m_mainRows)->addWidget(rowWidget(row));
    if (s.unreadable) {
        auto* label = new QLabel(kPlaceholder, m_form);
        label->setObjectName(QStringLiteral("deviceSettingsPlaceholder"));
        label->setContentsMargins(0, 16, 0, 16);
        m_mainRows->addWidget(label);
    }
}

// Lays the cells of a row side by side, each with stretch 1 and 10 pixels after it. A check box
// that shares its row gets one more empty share behind it: a text cell and a check box give the
// shares 1, 1 and 1, so each cell takes about a third, not half.
QWidget* DeviceSettingsWidget::rowWidget(const DeviceSettingsRow& row)
{
    auto* widget = new QWidget(m_form);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (const DeviceSettingsCell& cell : row.cells) {
        // A new cell kind needs its own case, or w would reach the layout as null.
        QWidget* w = nullptr;
        switch (cell.kind) {
        case DeviceSettingsCell::Kind::text:
            w = textFieldContainer(cell);
            break;
        case DeviceSettingsCell::Kind::laboratory:
            w = laboratoryDropDown(cell);
            break;
        case DeviceSettingsCell::Kind::printer:
            w = printDropDown(cell);
            break;
        case DeviceSettingsCell::Kind::checkBox:
            w = checkBox(cell);
            break;
        }
        line->addWidget(w, 1);
        line->addSpacing(10);
        if (cell.kind == DeviceSettingsCell::Kind::checkBox && row.cells.size() >= 2)
            line->addStretch(1);
    }
    // A printer alone in its row fills a third of it.
    if (row.printer && row.cells.size() == 1) {
        // Two empty shares join the printer's own. In a row 920 wide the two gaps of 10 leave 900,
        // so the printer gets 300, as far as the minimum widths allow.
        line->addStretch(1);
        line->addSpacing(10);
        line->addStretch(1);
    }
    return widget;
}

// Runs on each state change, so it must be harmless to repeat. While the state is loading it only
// brings the loading page to the front; rows already built stay as they are beneath it.
void DeviceSettingsWidget::render()
{
    const DeviceSettingsState& s = state();
    if (s.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (!m_rowsBuilt)
        buildRows();
    // The comparison does two jobs. It leaves the cursor alone while the user types, since the
    // state then already holds the typed text, and it ends the loop, since setText() fires
    // textChanged and that sends an edit event back to the bloc. As m_fields is a multi-hash,
    // several fields under one key all follow the same value.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if ((*it)->text() != s.value(it.key())) {
            (*it)->setText(s.value(it.key()));
            // A field that is not being edited shows the start of its text, not its tail.
            if (!(*it)->hasFocus())
                (*it)->setCursorPosition(0);
        }
    m_stack->setCurrentIndex(1);
    m_stationTitle->setVisible(s.mainRowCount() > 0);
    m_mainCard->setVisible(s.mainRowCount() > 0);
    // The gap shows only between two visible cards: with three main rows and no printer rows, the
    // title and the main card show while the gap and the printer card are hidden.
    m_gapBetweenCards->setVisible(s.mainRowCount() > 0 && s.printerRowCount() > 0);
    m_printerCard->setVisible(s.printerRowCount() > 0);
    m_back->setVisible(s.showBack());
    // A Save button that goes away with the focus would pass it on to the first field of the
    // form, its whole text selected: after a save the focus rests on nothing instead.
    if (!s.showSaveOrFinishButton() && m_saveButton->hasFocus())
        m_saveButton->clearFocus();
    m_saveButton->setVisible(s.showSaveButton());
    // Visibility and enabling come from two different answers of the state, so the button can stay
    // in sight greyed out.
    m_saveButton->setEnabled(s.showSaveOrFinishButton());
    for (QToolButton* box : std::as_const(m_magazineBoxes)) {
        box->setIcon(s.magazine ? QIcon(Utils::svgPixmap(QStringLiteral("assets/common/check_circle.svg"),
                                                         QSize(28, 28)))
                                : QIcon());
        // A click has already flipped the checkable button by itself; this puts it back in line
        // with the state, which has the last word. setChecked() does not emit clicked, so no
        // further toggle is sent.
        box->setChecked(s.magazine);
    }
    for (QToolButton* clear : std::as_const(m_clearButtons))
        clear->setVisible(s.showClearPrinter());
}

// ---------------------------------------------------------------------------------------------
// Fields

QWidget* DeviceSettingsWidget::textFieldContainer(const DeviceSettingsCell& cell)
{
    auto* edit = new QLineEdit(m_form);
    edit->setObjectName(QStringLiteral("deviceSetting_") + cell.key);
    edit->setPlaceholderText(cell.hint);
    edit->setMaxLength(kMaxTextLength);
    edit->setStyleSheet(fieldStyle());
    edit->setReadOnly(cell.readOnly());
    m_fields.insert(cell.key, edit);
    // The check after add() counts on the state having taken in the edit by the time add()
    // returns. If a blank typed into an empty field is refused, the state still holds an empty
    // text, setText() enters this handler once more with that text, the two now agree and the
    // chain ends. The plain edit pointer is fine to capture because the field is the sender.
    connect(edit, &QLineEdit::textChanged, this, [this, key = cell.key, edit](const QString& value) {
        m_bloc->add(EditDeviceSetting{key, value});
        // The state may refuse the text (blanks alone): the field shows what the state holds.
        if (edit->text() != state().value(key)) {
            edit->setText(state().value(key));
            edit->setCursorPosition(0);
        }
    });
    return labelled(heading(cell.heading, cell.required(), m_form), edit, m_form);
}

QWidget* DeviceSettingsWidget::checkBox(const DeviceSettingsCell& cell)
{
    auto* box = new QWidget(m_form);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* tick = new QToolButton(box);
    tick->setObjectName(QStringLiteral("deviceSettingsMagazine"));
    tick->setCheckable(true);
    tick->setFixedSize(40, 40);
    tick->setIconSize(QSize(28, 28));
    tick->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 1px solid %1; border-radius: 4px; }")
            .arg(ThemeColor::grey));
    // Listens to clicked and not to toggled: clicked comes from the user alone, whereas toggled
    // would also answer the setChecked() in render() and send the event back again. The event
    // carries no value; the state does the flipping.
    connect(tick, &QToolButton::clicked, this, [this] { m_bloc->add(ToggleMagazine{}); });
    m_magazineBoxes.append(tick);
    row->addWidget(tick);
    auto* label = new QLabel(cell.heading, box);
    row->addWidget(label, 1);
    return box;
}

QWidget* DeviceSettingsWidget::laboratoryDropDown(const DeviceSettingsCell& cell)
{
    // The list is copied when the row is built, and rows are built once, so the laboratories have
    // to be in the state by the time it stops loading. A later change would not reach this picker.
    const QList<UserLocationModel> locations = state().laboratories;
    TextFieldConfiguration field;
    field.objectName = QStringLiteral("deviceSetting_") + Keys::laboratory;
    field.hintText = QStringLiteral("Select Lab");
    field.styleSheet = fieldStyle();
    auto* picker = Utils::commonCustomDropDownWidget(
        [](const QVariant& item, QWidget* parent) -> QWidget* {
            return entryLabel(item.value<UserLocationModel>().displayName, parent);
        },
        [this](const QVariant& item) { m_bloc->add(ChooseLaboratory{item.value<UserLocationModel>()}); },
        false,
        [locations](QString) -> QCoro::Task<QVariantList> {
            // Returns the whole list whatever was typed. The body awaits nothing, so it finishes
            // within the call while the captured list is alive; adding an await would make the
            // lifetime of that capture matter.
            QVariantList items;
            for (const UserLocationModel& l : locations)
                items.append(QVariant::fromValue(l));
            co_return items;
        },
        field, true, true, true, 0, m_form);
    // Registering the picker's inner line edit lets render() write the state's value into it as
    // into a plain text field.
    m_fields.insert(Keys::laboratory, picker->lineEdit());
    // The filter is a child of the line edit it watches and goes away with it.
    picker->lineEdit()->installEventFilter(new ShowStartOnFocusOut(picker->lineEdit()));
    // Typing sends an edit event for the key, while picking an entry sends the whole model through
    // ChooseLaboratory.
    connect(picker->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_bloc->add(EditDeviceSetting{Keys::laboratory, text});
    });
    return labelled(heading(cell.heading, cell.required(), m_form), picker, m_form);
}

QWidget* DeviceSettingsWidget::printDropDown(const DeviceSettingsCell& cell)
{
    const QList<PrintingServices> services = state().printServices;
    TextFieldConfiguration field;
    field.objectName = QStringLiteral("deviceSetting_") + Keys::printer;
    field.hintText = cell.hint;
    field.styleSheet = fieldStyle() + QStringLiteral(" QLineEdit { min-height: 26px; }");
    // A tap on an empty printer field puts a single blank into it, so that an empty list still
    // answers with "No URL Configured." instead of nothing.
    field.onTap = [this] {
        // The field may be gone before the timer fires, hence the QPointer. Focus and emptiness
        // are checked again at that moment, so a text typed or picked during the delay is not
        // overwritten by the blank.
        QPointer<QLineEdit> edit = m_fields.value(Keys::printer);
        QTimer::singleShot(kBlankDelayMs, this, [edit] {
            if (edit && edit->hasFocus() && edit->text().isEmpty())
                edit->setText(QStringLiteral(" "));
        });
    };
    auto* picker = Utils::commonCustomDropDownWidget(
        [](const QVariant& item, QWidget* parent) -> QWidget* {
            return entryLabel(item.value<PrintingServices>().caption(), parent);
        },
        [this](const QVariant& item) { choosePrintService(item.value<PrintingServices>()); }, false,
        [services](QString) -> QCoro::Task<QVariantList> {
            // As with the laboratories, the full list captured at build time is offered, and
            // nothing is awaited.
            QVariantList items;
            for (const PrintingServices& s : services)
                items.append(QVariant::fromValue(s));
            co_return items;
        },
        field, true, true, true, 0, m_form);
    m_fields.insert(Keys::printer, picker->lineEdit());
    picker->lineEdit()->installEventFilter(new ShowStartOnFocusOut(picker->lineEdit()));
    connect(picker->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_bloc->add(EditDeviceSetting{Keys::printer, text});
    });

    auto* line = new QWidget(m_form);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(picker, 1);
    auto* clear = new QToolButton(line);
    clear->setObjectName(QStringLiteral("deviceSettingsClearPrinter"));
    clear->setToolTip(QStringLiteral("Clear Selected URL"));
    clear->setFixedSize(40, 40);
    clear->setAutoRaise(true);
    clear->setIcon(
        QIcon(Utils::standardPixmap(this, QStyle::SP_LineEditClearButton, clear->iconSize().width())));
    // Stays hidden until render() finds that the state offers clearing.
    clear->hide();
    connect(clear, &QToolButton::clicked, this, [this] { m_bloc->add(ClearPrintService{}); });
    m_clearButtons.append(clear);
    row->addWidget(clear);
    // A blank of the same width stands in while there is nothing to clear.
    auto* spacer = new QWidget(line);
    spacer->setFixedWidth(40);
    row->addWidget(spacer);
    // The spacer follows the field's text directly, while the clear button follows the state
    // through render(). A new spacer starts out visible, which suits a field that is still empty.
    // Being the context object, it takes the connection with it when it is destroyed.
    connect(picker->lineEdit(), &QLineEdit::textChanged, spacer,
            [spacer](const QString& t) { spacer->setVisible(t.isEmpty()); });
    return labelled(heading(cell.heading, cell.required(), m_form), line, m_form);
}

// The picker's selection comes through here too, so a choice made from code takes the same path as
// one made by hand. The field itself changes only when render() runs.
void DeviceSettingsWidget::choosePrintService(const PrintingServices& service)
{
    m_bloc->add(ChoosePrintService{service});
}

// ---------------------------------------------------------------------------------------------
// Opening and leaving

void DeviceSettingsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing opens the settings; hiding the form and showing it again keeps what
    // has been entered.
    if (m_opened)
        return;
    m_opened = true;
    // The zero timer puts the opening event off until control is back in the event loop, after the
    // show event is done. With this as its context, the timer does nothing if the form is
    // destroyed before then.
    QTimer::singleShot(0, this, [this] { m_bloc->add(OpenDeviceSettings{}); });
}

// Starts the exit question and returns without waiting for an answer, so nothing here may depend
// on the outcome. The text given to detach() introduces an error raised on the way.
void DeviceSettingsWidget::backAction()
{
    detach(Utils::buildExitPopup(nullptr), QStringLiteral("Error in the exit question: "));
}

#include "moc_DeviceSettingsWidget.cpp"
