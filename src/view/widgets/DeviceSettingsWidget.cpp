#include "view/widgets/DeviceSettingsWidget.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/StationTable.h"
#include "data/models/DeviceSettingField.h"
#include "data/models/JsonRead.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/Routes.h"
#include "utils/SessionWatch.h"
#include "utils/Utils.h"
#include "utils/WorkstationConfig.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/shell/Theme.h"
#include "view/custom_dropdown/CustomDropdown.h"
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

namespace {

const QString kWorkstation = QStringLiteral("workstationid");
const QString kControlScan = QStringLiteral("controlscanid");
const QString kLaboratory = QStringLiteral("laboratory");
const QString kPrinter = QStringLiteral("printurls");

QString keyOf(const QJsonObject& field)
{
    return json::textOrEmpty(field, QStringLiteral("key")).trimmed().toLower();
}

bool labStation(ModuleName m)
{
    return m == ModuleName::receiving || m == ModuleName::caseassembly;
}

QLabel* heading(const QString& text, bool required, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(Utils::headdingWithAsterisk(text, required));
    return label;
}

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

const QString kFieldStyle = QStringLiteral(
    "QLineEdit { border: 1px solid #9E9E9E; border-radius: 6px; padding: 10px; background: white; }"
    "QLineEdit:focus { border: 2px solid #005A9E; }"
    "QLineEdit#deviceSetting_controlscanid { background: #EEEEEE; color: #616161; }");

// The objects of a configuration list. Absent or null is an empty list; anything else that is
// not a list of objects is a broken configuration, which the form reports rather than skips.
QList<QJsonObject> objectsOf(const QJsonValue& value)
{
    QList<QJsonObject> out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("device settings: a list was expected"));
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isObject())
            throw JsonReadError(QStringLiteral("device settings: an entry is not an object"));
        out.append(v.toObject());
    }
    return out;
}

// A section holds a list of rows under "row", or is itself one row.
QList<QJsonObject> rowsOf(const QJsonObject& section)
{
    const QJsonValue rows = section.value(QStringLiteral("row"));
    if (rows.isUndefined() || rows.isNull())
        return {section};
    return objectsOf(rows);
}

} // namespace

DeviceSettingsWidget::DeviceSettingsWidget(bool fromLogin, ModuleName module, QWidget* parent)
    : QWidget(parent), m_fromLogin(fromLogin), m_module(module)
{
    setObjectName(QStringLiteral("deviceSettingsView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (m_fromLogin) {
        auto* bar = new QLabel(QStringLiteral("Device Settings"), this);
        bar->setObjectName(QStringLiteral("deviceSettingsTitleBar"));
        bar->setFixedHeight(64);
        bar->setContentsMargins(24, 0, 24, 0);
        bar->setStyleSheet(
            QStringLiteral("background: #005A9E; color: white; font-size: 20px; font-weight: 600;"));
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
    m_stack->addWidget(m_loading);

    buildUIDeviceSettings();
    m_stack->setCurrentWidget(m_loading);
}

QString DeviceSettingsWidget::getModulename(ModuleName module)
{
    const StationRow* row = StationTable::find(module);
    return row ? row->settingsTitle : QStringLiteral("Settings");
}

QString DeviceSettingsWidget::getModulenameJson(ModuleName module)
{
    // A workstation set up as no station reads the grossing member.
    const StationRow* row = StationTable::find(module);
    return row ? row->name : ModuleNames::name(ModuleName::grossing);
}

QString DeviceSettingsWidget::text(const QString& key) const
{
    const auto it = m_fields.constFind(key);
    return it == m_fields.constEnd() ? QString() : (*it)->text();
}

bool DeviceSettingsWidget::hasField(const QString& key) const
{
    return m_fields.contains(key);
}

void DeviceSettingsWidget::setText(const QString& key, const QString& value)
{
    for (auto it = m_fields.find(key); it != m_fields.end() && it.key() == key; ++it)
        (*it)->setText(value);
}

// ---------------------------------------------------------------------------------------------
// Layout

QWidget* DeviceSettingsWidget::buildSectionCard(const QString& title, QVBoxLayout** rows)
{
    auto* card = new QFrame(m_form);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setObjectName(title.isEmpty() ? QStringLiteral("deviceSettingsMainCard")
                                        : QStringLiteral("deviceSettingsPrinterCard"));
    card->setStyleSheet(QStringLiteral("#%1 { background: rgba(207, 216, 220, 128); border-radius: 12px; }")
                            .arg(card->objectName()));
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
    column->addLayout(*rows);
    return card;
}

void DeviceSettingsWidget::buildUIDeviceSettings()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget(scroll);
    m_form->setAutoFillBackground(true);
    m_form->setObjectName(QStringLiteral("deviceSettingsForm"));
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    m_stationTitle = new QLabel(getModulename(m_module), m_form);
    m_stationTitle->setObjectName(QStringLiteral("deviceSettingsStationTitle"));
    m_stationTitle->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    column->addWidget(m_stationTitle);
    m_mainCard = buildSectionCard(QString(), &m_mainRows);
    column->addWidget(m_mainCard);
    m_gapBetweenCards = new QWidget(m_form);
    m_gapBetweenCards->setFixedHeight(24);
    column->addWidget(m_gapBetweenCards);
    m_printerCard = buildSectionCard(QStringLiteral("Printer Configuration"), &m_printerRows);
    column->addWidget(m_printerCard);
    column->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QString buttonStyle = QStringLiteral(
        "QPushButton { background: #005A9E; color: white; border-radius: 8px; font-size: 16px; "
        "font-weight: 600; padding: 0 20px; } QPushButton:focus { border: 3px solid #8FBCE1; }");
    m_back = new QPushButton(QStringLiteral("Back"), m_form);
    m_back->setObjectName(QStringLiteral("deviceSettingsBack"));
    m_back->setMinimumSize(100, 50);
    m_back->setStyleSheet(buttonStyle);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replace, {}});
    });
    buttons->addWidget(m_back);
    if (m_fromLogin)
        buttons->addSpacing(16);
    m_saveButton = new QPushButton(m_fromLogin ? QStringLiteral("Finish") : QStringLiteral("Save"), m_form);
    m_saveButton->setObjectName(QStringLiteral("deviceSettingsSave"));
    m_saveButton->setMinimumSize(100, 50);
    m_saveButton->setStyleSheet(buttonStyle);
    m_saveButton->hide();
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            detach(save(), QStringLiteral("Error saving device settings: "));
    });
    buttons->addWidget(m_saveButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    scroll->setWidget(m_form);
    m_stack->addWidget(scroll);
}

void DeviceSettingsWidget::addRowToLayout(const Row& row)
{
    if (!row.widget)
        return;
    if (row.printer) {
        m_printerRows->addWidget(row.widget);
        ++m_printerRowCount;
    } else {
        m_mainRows->addWidget(row.widget);
        ++m_mainRowCount;
    }
}

void DeviceSettingsWidget::addErrorPlaceholder()
{
    auto* label = new QLabel(kPlaceholder, m_form);
    label->setObjectName(QStringLiteral("deviceSettingsPlaceholder"));
    label->setContentsMargins(0, 16, 0, 16);
    m_mainRows->addWidget(label);
    ++m_mainRowCount;
}

void DeviceSettingsWidget::refresh()
{
    if (m_mainRowCount == 0 && m_printerRowCount == 0) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    m_stack->setCurrentIndex(1);
    m_stationTitle->setVisible(m_mainRowCount > 0);
    m_mainCard->setVisible(m_mainRowCount > 0);
    m_gapBetweenCards->setVisible(m_mainRowCount > 0 && m_printerRowCount > 0);
    m_printerCard->setVisible(m_printerRowCount > 0);
    m_back->setVisible(m_fromLogin && m_severalStations);
    m_saveButton->setVisible(showSaveOrFinishButton());
    for (QToolButton* box : std::as_const(m_magazineBoxes)) {
        box->setIcon(m_magazine ? QIcon(Utils::svgPixmap(QStringLiteral("assets/common/check_circle.svg"),
                                                         QSize(28, 28)))
                                : QIcon());
        box->setChecked(m_magazine);
    }
    for (QToolButton* clear : std::as_const(m_clearButtons))
        clear->setVisible(!text(kPrinter).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Fields

QWidget* DeviceSettingsWidget::textFieldContainer(const QString& key, const QString& headingText,
                                                  const QString& hint)
{
    auto* edit = new QLineEdit(m_form);
    edit->setObjectName(QStringLiteral("deviceSetting_") + key);
    edit->setPlaceholderText(hint);
    edit->setMaxLength(kMaxTextLength);
    edit->setStyleSheet(kFieldStyle);
    if (key == kControlScan)
        edit->setReadOnly(true);
    if (const auto it = m_fields.constFind(key); it != m_fields.constEnd())
        edit->setText((*it)->text());
    m_fields.insert(key, edit);
    connect(edit, &QLineEdit::textChanged, this, [this, key, edit](const QString& value) {
        if (!value.isEmpty() && value.trimmed().isEmpty()) {
            // Blanks alone are no value.
            edit->clear();
            edit->setCursorPosition(0);
            return;
        }
        for (auto it = m_fields.find(key); it != m_fields.end() && it.key() == key; ++it)
            if (*it != edit && (*it)->text() != value)
                (*it)->setText(value);
        refresh();
    });
    return labelled(heading(headingText, key == kWorkstation, m_form), edit, m_form);
}

QWidget* DeviceSettingsWidget::checkBox(const QString& headingText)
{
    auto* box = new QWidget(m_form);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* tick = new QToolButton(box);
    tick->setObjectName(QStringLiteral("deviceSettingsMagazine"));
    tick->setCheckable(true);
    tick->setFixedSize(40, 40);
    tick->setIconSize(QSize(28, 28));
    tick->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #9E9E9E; "
                                       "border-radius: 4px; }"));
    connect(tick, &QToolButton::clicked, this, [this] {
        m_magazine = !m_magazine;
        refresh();
    });
    m_magazineBoxes.append(tick);
    row->addWidget(tick);
    auto* label = new QLabel(headingText, box);
    row->addWidget(label, 1);
    return box;
}

QWidget* DeviceSettingsWidget::laboratoryDropDown(const QString& headingText)
{
    const QList<UserLocationModel> locations = m_user->locations;
    TextFieldConfiguration field;
    field.objectName = QStringLiteral("deviceSetting_") + kLaboratory;
    field.hintText = QStringLiteral("Select Lab");
    field.styleSheet = kFieldStyle;
    QPointer<DeviceSettingsWidget> self(this);
    auto* picker = Utils::commonCustomDropDownWidget(
        [](const QVariant& item, QWidget* parent) -> QWidget* {
            auto* label = new QLabel(item.value<UserLocationModel>().displayName, parent);
            label->setContentsMargins(12, 10, 12, 10);
            return label;
        },
        [this](const QVariant& item) {
            m_chosenLaboratory = item.value<UserLocationModel>();
            setText(kLaboratory, m_chosenLaboratory->displayName);
            refresh();
        },
        false,
        [locations](QString) -> QCoro::Task<QVariantList> {
            QVariantList items;
            for (const UserLocationModel& l : locations)
                items.append(QVariant::fromValue(l));
            co_return items;
        },
        field, true, true, true, 0, m_form);
    m_laboratoryPickers.append(picker);
    m_fields.insert(kLaboratory, picker->lineEdit());
    connect(picker->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });

    // Receiving and case assembly need a laboratory: a user with only one gets it at once.
    if (labStation(m_module) && locations.size() == 1 && text(kLaboratory).isEmpty()) {
        std::optional<QString> stored;
        try {
            stored = SharedPref::instance().getLaboratory();
        } catch (...) {
            Console::line(QStringLiteral("Error reading the laboratory: "),
                          Console::describe(std::current_exception()));
        }
        if (!Utils::isValidString(stored)) {
            m_chosenLaboratory = locations.first();
            setText(kLaboratory, locations.first().displayName);
            try {
                SharedPref::instance().setLaboratory(locations.first());
            } catch (...) {
                // The pick stays on the form and is stored again by the save.
                Console::line(QStringLiteral("Error storing the laboratory: "),
                              Console::describe(std::current_exception()));
            }
        }
    }
    return labelled(heading(headingText, true, m_form), picker, m_form);
}

QWidget* DeviceSettingsWidget::printDropDown(const QString& headingText, const QString& hint)
{
    QList<PrintingServices> services;
    for (const PrintingServices& s : std::as_const(m_printingServices))
        if (m_module != ModuleName::microtomy || s.oldDomainName.isEmpty())
            services.append(s);

    TextFieldConfiguration field;
    field.objectName = QStringLiteral("deviceSetting_") + kPrinter;
    field.hintText = hint;
    field.styleSheet = kFieldStyle + QStringLiteral(" QLineEdit { min-height: 26px; }");
    auto* picker = Utils::commonCustomDropDownWidget(
        [](const QVariant& item, QWidget* parent) -> QWidget* {
            auto* label = new QLabel(item.value<PrintingServices>().caption(), parent);
            label->setContentsMargins(12, 10, 12, 10);
            return label;
        },
        [this](const QVariant& item) { choosePrintService(item.value<PrintingServices>()); }, false,
        [services](QString) -> QCoro::Task<QVariantList> {
            QVariantList items;
            for (const PrintingServices& s : services)
                items.append(QVariant::fromValue(s));
            co_return items;
        },
        field, true, true, true, 0, m_form);
    m_printerPickers.append(picker);
    m_fields.insert(kPrinter, picker->lineEdit());
    connect(picker->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });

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
    clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear->hide();
    connect(clear, &QToolButton::clicked, this, [this] {
        setText(kPrinter, QString());
        m_chosenPrintService.reset();
        refresh();
    });
    m_clearButtons.append(clear);
    row->addWidget(clear);
    // A blank of the same width stands in while there is nothing to clear.
    auto* spacer = new QWidget(line);
    spacer->setFixedWidth(40);
    row->addWidget(spacer);
    connect(picker->lineEdit(), &QLineEdit::textChanged, spacer,
            [spacer](const QString& t) { spacer->setVisible(t.isEmpty()); });
    return labelled(heading(headingText, false, m_form), line, m_form);
}

void DeviceSettingsWidget::choosePrintService(const PrintingServices& service)
{
    m_chosenPrintService = service;
    setText(kPrinter, service.caption());
    refresh();
}

DeviceSettingsWidget::Row DeviceSettingsWidget::getFormFieldByType(const QJsonValue& children)
{
    // The whole row is read before any field is built: a broken entry then leaves no half-built
    // row behind the placeholder.
    QList<std::pair<DeviceSettingField, QJsonValue>> fields;
    for (const QJsonObject& child : objectsOf(children))
        fields.append({DeviceSettingField::fromMap(child), child.value(QStringLiteral("formFieldType"))});

    QList<QWidget*> cells;
    QList<bool> isCheckBox;
    bool printer = false;
    for (const auto& [f, kind] : std::as_const(fields)) {
        const QString key = f.key.trimmed().toLower();
        QWidget* cell = nullptr;
        bool box = false;
        if (kind == QJsonValue(QStringLiteral("textField"))) {
            cell = textFieldContainer(key, f.heading, f.hinttext);
        } else if (kind.isString() &&
                   kind.toString().compare(QStringLiteral("dropdown"), Qt::CaseInsensitive) == 0) {
            if (key == kLaboratory && m_user)
                cell = laboratoryDropDown(f.heading);
            else if (key == kPrinter) {
                cell = printDropDown(f.heading, f.hinttext);
                printer = true;
            }
        } else {
            cell = checkBox(f.heading);
            box = true;
        }
        if (cell) {
            cells.append(cell);
            isCheckBox.append(box);
        }
    }
    if (cells.isEmpty())
        return {};

    auto* widget = new QWidget(m_form);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < cells.size(); ++i) {
        row->addWidget(cells[i], 1);
        row->addSpacing(10);
        if (isCheckBox[i] && cells.size() >= 2) {
            row->addStretch(1);
        }
    }
    // A printer alone in its row fills a third of it.
    if (printer && cells.size() == 1) {
        row->addStretch(1);
        row->addSpacing(10);
        row->addStretch(1);
    }
    return {widget, printer};
}

// ---------------------------------------------------------------------------------------------
// Opening, values, saving

QJsonArray DeviceSettingsWidget::stationSections(const QJsonObject& config) const
{
    const QJsonValue member = config.value(getModulenameJson(m_module));
    if (!member.isArray())
        throw JsonReadError(QStringLiteral("no device settings for ") + getModulenameJson(m_module));
    return member.toArray();
}

void DeviceSettingsWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    QTimer::singleShot(0, this, [this] {
        detach(buildJsonConfigurationUi(), QStringLiteral("Error building device settings: "));
    });
}

QCoro::Task<> DeviceSettingsWidget::buildJsonConfigurationUi()
{
    QPointer<DeviceSettingsWidget> self(this);
    WorkstationConfigSource& source = CorvaLog::current().get<WorkstationConfigSource>();
    const std::optional<WorkstationConfiguration> config = source.loadedConfiguration();
    if (!config)
        co_return; // not signed in: the loading image stays
    m_configText = config->deviceSettingJsonConfig;
    m_printingServices = config->printingServices;
    m_severalStations = config->hasSeveralStations();

    if (m_configText.isEmpty()) {
        addErrorPlaceholder();
    } else {
        try {
            const QJsonObject decoded = json::parseObject(m_configText);
            std::optional<UserModel> user;
            try {
                user = co_await SessionManager::instance().getUserDetails();
            } catch (...) {
                Console::line(QStringLiteral("Error reading the user in device settings: "),
                              Console::describe(std::current_exception()));
            }
            // The form may have been closed while the session store answered.
            if (!self)
                co_return;
            m_user = std::move(user);
            m_magazine = m_storedMagazine = SharedPref::instance().gethoopersPreference();
            const QJsonValue member = decoded.value(getModulenameJson(m_module));
            if (!member.isArray()) {
                addErrorPlaceholder();
            } else {
                for (const QJsonObject& section : objectsOf(member))
                    for (const QJsonObject& row : rowsOf(section))
                        addRowToLayout(getFormFieldByType(row.value(QStringLiteral("children"))));
                getControlScanData();
            }
        } catch (...) {
            Console::line(QStringLiteral("Error laying out device settings: "),
                          Console::describe(std::current_exception()));
            addErrorPlaceholder();
        }
    }
    refresh();
    // Reloaded for the next opening; this form keeps the list it started with.
    source.reloadPrintingServices();
}

void DeviceSettingsWidget::getControlScanData()
{
    const QJsonObject decoded = json::parseObject(m_configText);
    SharedPref& prefs = SharedPref::instance();
    const std::optional<QString> storedStation = prefs.getModuleName();

    m_controlScanId.clear();
    for (const QJsonObject& section : objectsOf(stationSections(decoded)))
        for (const QJsonObject& row : rowsOf(section))
            for (const QJsonObject& field : objectsOf(row.value(QStringLiteral("children"))))
                if (keyOf(field) == kControlScan)
                    m_controlScanId = json::textOrEmpty(field, QStringLiteral("value"));
    m_storedPrintConfiguration = prefs.getPrintConfiguration().value_or(QString());
    setText(kControlScan, m_controlScanId);
    setText(kPrinter, m_storedPrintConfiguration);

    const ModuleName stored = storedStation ? ModuleNames::fromName(*storedStation) : ModuleName::none;
    if (stored == m_module) {
        m_storedWorkstationId = prefs.getWorkStationId().value_or(QString());
        setText(kWorkstation, m_storedWorkstationId);
        const std::optional<QString> lab = prefs.getLaboratory();
        if (Utils::isValidString(lab)) {
            m_chosenLaboratory = UserLocationModel::fromJson(*lab);
            setText(kLaboratory, m_chosenLaboratory->displayName);
            m_storedLaboratoryName = m_chosenLaboratory->displayName;
        }
    } else {
        setText(kWorkstation, QString());
        setText(kPrinter, QString());
    }
    refresh();
}

bool DeviceSettingsWidget::showSaveOrFinishButton() const
{
    if (m_mainRowCount == 0 && m_printerRowCount == 0)
        return false;
    if (!hasField(kWorkstation) || text(kWorkstation).trimmed().isEmpty())
        return false;
    const bool printerChanged =
        hasField(kPrinter) && text(kPrinter).trimmed() != m_storedPrintConfiguration.trimmed();
    const bool workstationChanged = text(kWorkstation).trimmed() != m_storedWorkstationId.trimmed();
    if (labStation(m_module)) {
        if (!hasField(kLaboratory) || text(kLaboratory).trimmed().isEmpty())
            return false;
        return printerChanged || workstationChanged ||
               text(kLaboratory).trimmed() != m_storedLaboratoryName.trimmed();
    }
    return printerChanged || workstationChanged || m_magazine != m_storedMagazine;
}

void DeviceSettingsWidget::setSessionValue()
{
    SharedPref& prefs = SharedPref::instance();
    prefs.setWorkStationId(hasField(kWorkstation) ? text(kWorkstation) : QString());
    prefs.setLaboratory(m_chosenLaboratory);
}

QCoro::Task<> DeviceSettingsWidget::save()
{
    QPointer<DeviceSettingsWidget> self(this);
    m_saving = true;
    SharedPref& prefs = SharedPref::instance();
    const QString controlScan = hasField(kControlScan) ? text(kControlScan) : QString();
    try {
        if (!labStation(m_module))
            prefs.setLaboratory(std::nullopt);
        prefs.setModuleName(m_module);
        prefs.sethoopersPreference(m_magazine);
        m_storedMagazine = m_magazine;
        setSessionValue();
        if (hasField(kPrinter) && text(kPrinter).trimmed() != m_storedPrintConfiguration.trimmed()) {
            const std::optional<PrintingServices> chosen = m_chosenPrintService;
            prefs.setPrintConfiguration(chosen ? chosen->configurationText() : QString());
            prefs.setPrintingAgentId(chosen && !chosen->newAgentId.trimmed().isEmpty() ? chosen->newAgentId
                                                                                       : QString());
        }
        m_chosenPrintService.reset();
        // The message reports the writes, so it waits for the last of them.
        co_await SessionManager::instance().setControlScan(controlScan);
    } catch (...) {
        Console::line(QStringLiteral("Error saving device settings: "),
                      Console::describe(std::current_exception()));
        if (self)
            m_saving = false;
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    Utils::showSnackBar(kSaved);
    if (m_fromLogin) {
        const std::optional<QString> home = Utils::homeRouteOf(m_module);
        // A workstation set up as no station has no home: it chooses one.
        Utils::navigatorKey().navigate(
            {home.value_or(Routes::selectModule), RouteRequest::Mode::replace, {}});
        co_return;
    }
    // The saved values become the comparison base, which hides the button until the next change.
    try {
        getControlScanData();
    } catch (...) {
        Console::line(QStringLiteral("Error reloading device settings: "),
                      Console::describe(std::current_exception()));
    }
}

void DeviceSettingsWidget::backAction()
{
    detach(Utils::buildExitPopup(nullptr), QStringLiteral("Error in the exit question: "));
}
