#include "view/receiving_module/SampleTypeWidgets.h"

#include "app/CorvaLog.h"
#include "data/services/camera/CameraService.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/image_popup/ImagesPopup.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingLayout.h"
#include "view/receiving_module/bloc/ReceivingPackageErrors.h"
#include "view/receiving_module/bloc/ReceivingRules.h"
#include "view/widgets/NumberPadPopup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kLook =
    u"#sampleFacilityName { color: #005A9E; font-size: 16px; font-weight: 600; }"
    "#imagesCard { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"
    "QToolButton#imagesAddButton { background: #D7E28D; border: none; border-radius: 6px; font-size: 24px; }"
    "QPushButton#imagesCountLabel { color: #FFA000; font-size: 16px; font-weight: 600; text-align: left;"
    " border: none; }"
    "#sampleErrorStrip { background: rgba(225,83,83,51); color: #E15353; font-style: italic;"
    " border-radius: 10px; padding: 8px; }"
    "#sampleTypesTotal { color: #F1592D; font-size: 16px; font-weight: 600; }"
    "#counterName { color: #3D3D3D; font-size: 15px; font-weight: 600; }"
    "QPushButton#counterValue { background: #E5EEF5; font-size: 17px; font-weight: 600; border: none; }"
    "QPushButton#counterMinus, QPushButton#counterPlus { background: white; border: 1px solid #E0E0E0;"
    " font-size: 22px; color: black; }"
    "QPushButton#counterMinus:disabled, QPushButton#counterPlus:disabled { color: rgba(0,0,0,128); }"_s;

const PackageLocationDetails* selectedEntry(const ReceivingAreaLoaded* loaded)
{
    if (!loaded)
        return nullptr;
    const auto& entries = loaded->packageDetailsModel.packageLocationDetails;
    if (!loaded->selectedPackage || entries.isEmpty() || loaded->selectedOfIndex < 0 ||
        loaded->selectedOfIndex >= entries.size())
        return nullptr;
    return &entries.at(loaded->selectedOfIndex);
}

QString countOf(const QJsonValue& value)
{
    if (const std::optional<qint64> n = receiving::countValue(value))
        return QString::number(*n);
    return value.isString() ? value.toString() : u"0"_s;
}

} // namespace

CounterWidget::CounterWidget(const ReceivedFromModel& item, int position, QWidget* parent)
    : QWidget(parent), m_item(item), m_position(position),
      m_area(CorvaLog::current().get<ReceivingAreaBloc>())
{
    setObjectName(u"counterWidget"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    m_name = new QLabel(this);
    m_name->setObjectName(u"counterName"_s);
    column->addWidget(m_name);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(Utils::buttonText(text), this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(48);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    m_minus = button(u"counterMinus"_s, u"\u2212"_s);
    m_value = button(u"counterValue"_s, QString());
    m_plus = button(u"counterPlus"_s, u"+"_s);
    row->addWidget(m_minus);
    row->addWidget(m_value);
    row->addWidget(m_plus);
    column->addLayout(row);
    connect(m_minus, &QPushButton::clicked, this, [this] { updateCounter(CounterActions::decrement); });
    connect(m_plus, &QPushButton::clicked, this, [this] { updateCounter(CounterActions::increment); });
    connect(m_value, &QPushButton::clicked, this, &CounterWidget::onClickOfAddBulkCassette);
    connect(&m_area, &BlocBase::stateChanged, this, &CounterWidget::render);
    render();
}

QString CounterWidget::typeName() const
{
    const PackageLocationDetails* entry = selectedEntry(m_area.loaded());
    return entry && m_position < entry->propertyTypes.size() ? entry->propertyTypes.at(m_position).name
                                                             : QString();
}

QString CounterWidget::countText() const
{
    const PackageLocationDetails* entry = selectedEntry(m_area.loaded());
    if (!entry || m_position >= entry->propertyTypes.size())
        return u"0"_s;
    return countOf(entry->propertyTypes.at(m_position).value);
}

void CounterWidget::render()
{
    // Shown with its panel: an explicit show would lay it out once more on its own.
    if (!m_area.loaded())
        hide();
    const QString count = countText();
    m_name->setText(typeName());
    m_value->setText(count);
    m_minus->setEnabled(count != u"0"_s);
    m_plus->setEnabled(count != QString::number(m_item.counterLimit));
}

void CounterWidget::updateCounter(CounterActions action)
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return;
    qint64 current = 0;
    if (const PackageLocationDetails* entry = selectedEntry(loaded);
        entry && m_position < entry->propertyTypes.size())
        current = receiving::countValue(entry->propertyTypes.at(m_position).value).value_or(0);
    m_area.add(UpdateFacilitySampleTypesEvent{m_position, action == CounterActions::increment ? current + 1
                                                                                              : current - 1});
}

void CounterWidget::onClickOfAddBulkCassette()
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    const PackageLocationDetails* entry = selectedEntry(loaded);
    if (!entry)
        return;
    NumberPadArgs args;
    args.padType = NumPadType::singleNumpad;
    args.valueType = SingleNumPadType::sampleTyeNumPad;
    args.title = typeName();
    args.value = countText();
    args.valueLimit = int(m_item.counterLimit);
    // Every change of the package draws the panel anew (an upload ending, a reconnect save), so
    // this counter may be gone before Done: the count goes to the facility the pad was opened
    // for, while it is still the one selected.
    args.onValueSubmit = [area = QPointer<ReceivingAreaBloc>(&m_area), position = m_position,
                          tracking = loaded->packageDetailsModel.trackingNumber,
                          facility = entry->facilityAccountID](const QString& value) {
        const ReceivingAreaLoaded* now = area ? area->loaded() : nullptr;
        const PackageLocationDetails* selected = selectedEntry(now);
        if (!selected || now->packageDetailsModel.trackingNumber != tracking ||
            selected->facilityAccountID != facility)
            return;
        bool ok = false;
        const qint64 count = value.toLongLong(&ok);
        if (ok)
            area->add(UpdateFacilitySampleTypesEvent{position, count});
    };
    NumberPadPopup::showInDialog(window(), args);
}

SampleTypeWidgets::SampleTypeWidgets(const ReceivedFromModel& item, const QString& courier, QWidget* parent)
    : QWidget(parent), m_item(item), m_courier(courier), m_area(CorvaLog::current().get<ReceivingAreaBloc>()),
      m_home(CorvaLog::current().get<ReceivingHomeBloc>())
{
    setObjectName(u"sampleTypeWidgets"_s);
    // One sheet for everything the panel builds, read once: a rebuild restyles nothing.
    setStyleSheet(kLook);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 8, 8, 8);
    connect(&m_area, &BlocBase::stateChanged, this, &SampleTypeWidgets::render);
    connect(&CorvaLog::current().get<ImagePopUpBloc>(), &BlocBase::stateChanged, this,
            &SampleTypeWidgets::render);
    render();
}

void SampleTypeWidgets::addImage()
{
    QPointer<SampleTypeWidgets> self(this);
    detach(
        [](QPointer<SampleTypeWidgets> self, QWidget* window, QString courier) -> QCoro::Task<> {
            const int cameras = co_await Utils::getCamerasLength();
            if (!self)
                co_return;
            self->m_cameras = cameras;
            co_await image_popup::ImagesPopup::openFromAddButton(window, courier);
        }(self, window(), m_courier),
        u"Error adding a package image: "_s);
}

void SampleTypeWidgets::render()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater(); // a button of it may be what changed the state
        m_content = nullptr;
    }
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return;
    m_content = new QWidget(this);
    m_content->setObjectName(u"sampleTypesContent"_s);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_column->addWidget(m_content);
    // Shown once built on a shown panel; in a hidden page it shows with the page, laid out once.
    const auto shown = qScopeGuard([this, content = m_content] {
        if (isVisible())
            content->show();
    });
    const PackageLocationDetails* entry = selectedEntry(loaded);
    if (!entry) {
        QWidget* message = Utils::noRecordsFoundWidget(kSelectFacility, 22, m_content);
        message->setObjectName(u"sampleSelectFacility"_s);
        message->setMinimumHeight(std::max(120, (window() ? window()->height() : 800) - 200));
        column->addWidget(message);
        return;
    }
    auto* name = new QLabel(entry->facilityDisplayName, m_content);
    name->setObjectName(u"sampleFacilityName"_s);
    column->addWidget(name);

    if (const auto* images = CorvaLog::current().get<ImagePopUpBloc>().loaded()) {
        auto* card = new QFrame(m_content);
        card->setObjectName(u"imagesCard"_s);
        auto* row = new QHBoxLayout(card);
        auto* add = new QToolButton(card);
        add->setObjectName(u"imagesAddButton"_s);
        add->setFocusPolicy(Qt::NoFocus);
        add->setText(u"+"_s);
        add->setFixedSize(48, 48);
        connect(add, &QToolButton::clicked, this, &SampleTypeWidgets::addImage);
        row->addWidget(add);
        auto* label = new QPushButton(
            u"Images (%1)"_s.arg(receiving::imagesCountText(images->attachements.size())), card);
        label->setObjectName(u"imagesCountLabel"_s);
        label->setFocusPolicy(Qt::NoFocus);
        label->setFlat(true);
        connect(label, &QPushButton::clicked, this, [this] {
            image_popup::ImagesPopup::open(window(), {false, std::nullopt, false, false, m_courier});
        });
        row->addWidget(label, 1);
        column->addWidget(card);
    }

    const ReceivingHomeLoadedState* home = m_home.loaded();
    if (home && loaded->triggerValidation && Utils::isSelectedPackageHavingError(*entry, *loaded, *home)) {
        auto* strip = new QLabel(u"\u26A0  "_s + Utils::getErrorMessage(*entry, *loaded, *home), m_content);
        strip->setObjectName(u"sampleErrorStrip"_s);
        strip->setFixedHeight(45);
        column->addWidget(strip);
    }

    auto* counts = new QFrame(m_content);
    counts->setObjectName(u"sampleCountsCard"_s);
    auto* countsColumn = new QVBoxLayout(counts);
    if (entry->propertyTypes.isEmpty()) {
        QWidget* none = Utils::noRecordsFoundWidget(kNoSampleTypes, 16, counts);
        none->setObjectName(u"sampleNoTypes"_s);
        none->setFixedHeight(120);
        countsColumn->addWidget(none);
    } else {
        auto* title = new QHBoxLayout;
        auto* heading = new QLabel(Utils::headdingWithAsterisk(m_item.heading, m_item.mandatory), counts);
        heading->setTextFormat(Qt::RichText);
        title->addWidget(heading);
        auto* total = new QLabel(u"(%1)"_s.arg(receiving::readCounts(entry->propertyTypes).total), counts);
        total->setObjectName(u"sampleTypesTotal"_s);
        title->addWidget(total);
        title->addStretch(1);
        countsColumn->addLayout(title);
        auto* grid = new QGridLayout;
        for (int i = 0; i < entry->propertyTypes.size(); ++i)
            grid->addWidget(new CounterWidget(m_item, i, counts), i / 4, i % 4);
        countsColumn->addLayout(grid);
    }
    column->addWidget(counts);
    column->addStretch(1);
}

#include "moc_SampleTypeWidgets.cpp"
