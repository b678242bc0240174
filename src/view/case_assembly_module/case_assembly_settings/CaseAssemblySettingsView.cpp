#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"

#include "app/CorvaLog.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_settings/AddPathologistDialog.h"
#include "view/case_assembly_module/case_assembly_settings/PathologistColourParts.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QColor>
#include <QCoroTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 5;

double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Five columns, 10 apart.
QWidget* gridOf(const QList<QWidget*>& cards, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        cards[i]->setParent(grid);
        layout->addWidget(cards[i], int(i / kColumns), int(i % kColumns));
    }
    for (int c = 0; c < kColumns; ++c)
        layout->setColumnStretch(c, 1);
    return grid;
}

QLabel* heading(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    return label;
}

QWidget* helpLink(const QString& help, QWidget* parent)
{
    auto* link = new QPushButton(QStringLiteral("What's This?"), parent);
    link->setFlat(true);
    link->setStyleSheet(
        QStringLiteral("color: %1; text-decoration: underline; border: none;").arg(ThemeColor::brandBlue));
    QObject::connect(link, &QPushButton::clicked, link, [link, help] {
        QToolTip::showText(link->mapToGlobal(QPoint(-180, link->height())), help, link);
    });
    return link;
}

void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QFrame* section(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("settingsSection"));
    frame->setStyleSheet(QStringLiteral(
        "#settingsSection { background: white; border: 1px solid black; border-radius: 8px; }"));
    return frame;
}

} // namespace

CaseAssemblySettingsCard::CaseAssemblySettingsCard(const QString& label, const QString& background,
                                                   const QString& font, std::function<void()> onRemove,
                                                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("settingsCard"));
    const bool white = QColor(background) == QColor(Qt::white);
    setStyleSheet(
        QStringLiteral("#settingsCard { background: %1; border-radius: 8px; border: 1px solid %2; }")
            .arg(background, white ? QStringLiteral("#9E9E9E") : background));
    auto* row = new QHBoxLayout(this);
    auto* text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("settingsCardLabel"));
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(font));
    m_remove = new QPushButton(QStringLiteral("✕"), this);
    m_remove->setObjectName(QStringLiteral("settingsCardRemove"));
    m_remove->setFlat(true);
    m_remove->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;")
            .arg(darkIconOn(background) ? QStringLiteral("black") : QStringLiteral("white")));
    connect(m_remove, &QPushButton::clicked, this, [onRemove] {
        if (onRemove)
            onRemove();
    });
    row->addWidget(text, 1);
    row->addWidget(m_remove);
}

bool CaseAssemblySettingsCard::darkIconOn(const QString& background)
{
    const QColor c = QColor::fromRgba(CaseAssemblyViewService::hexToColor(background));
    const double l = 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    return l >= 0.5;
}

void CaseAssemblySettingsCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}

CaseAssemblySettingsView::CaseAssemblySettingsView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<CaseAssemblySettingsBloc>())
{
    setObjectName(QStringLiteral("caseAssemblySettingsView"));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("General Settings"), this);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: 600; color: %1;").arg(ThemeColor::brandBlue));
    column->addWidget(title);

    m_loader = new QLabel(QStringLiteral("Loading..."), this);
    m_loader->setObjectName(QStringLiteral("settingsLoader"));
    m_loader->setAlignment(Qt::AlignCenter);
    column->addWidget(m_loader, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = scroll;
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Typing loads the list (after its own 500 ms pause); the field's item source only waits
    // for that load and reads the list. Loading from the item source would feed itself: the
    // field searches again whenever the loading flag drops.
    const auto loadOnTyping = [this](CaseAssemblySettingsApiType type, DynamicSearchField* const* field) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(500);
        auto pending = std::make_shared<QString>();
        connect(timer, &QTimer::timeout, this, [this, type, field, pending] {
            if (isVisible() && !pending->isEmpty() && *field && (*field)->text() == *pending)
                m_bloc.add(FetchGeneralSettingDialogList{type, *pending});
        });
        return [timer, pending](const QString& text) {
            if (text.size() < 3) {
                timer->stop();
                return;
            }
            *pending = text;
            timer->start();
        };
    };
    const auto searchFor = [this](CaseAssemblySettingsApiType type) {
        return [this, type](QString query) -> QCoro::Task<QVariantList> {
            QPointer self(this);
            CaseAssemblySettingsBloc* bloc = &m_bloc;
            for (int i = 0; i < 30 && bloc->state().filterDialogLoader; ++i) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                if (!self)
                    co_return QVariantList{};
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (!self)
                co_return QVariantList{};
            QVariantList names;
            const auto keep = [&](const QString& name) {
                if (!name.isEmpty() && name.contains(query, Qt::CaseInsensitive))
                    names.append(name);
            };
            if (type == CaseAssemblySettingsApiType::pathologists)
                for (const auto& p : bloc->state().pathologistList)
                    keep(p.pathName.value_or(QString()));
            else
                for (const auto& l : bloc->state().readingLocationList)
                    keep(l.accountName);
            co_return names;
        };
    };

    // Pathologists.
    auto* pathSection = section(content);
    auto* pathColumn = new QVBoxLayout(pathSection);
    auto* pathHead = new QHBoxLayout;
    pathHead->addWidget(
        heading(QStringLiteral("Select Pathologist to change background and font colour"), pathSection));
    pathHead->addWidget(
        helpLink(QStringLiteral("Note: Customize background and font colours for each pathologist to "
                                "visually distinguish them in the UI."),
                 pathSection));
    pathHead->addStretch();
    pathColumn->addLayout(pathHead);
    DynamicSearchField::Options pathOptions;
    pathOptions.objectName = QStringLiteral("pathologistSearch");
    pathOptions.hintText = QStringLiteral("Search Pathologist");
    pathOptions.emptyText = QStringLiteral("No matching pathologists");
    pathOptions.minimumQueryLength = 3;
    pathOptions.searchItems = searchFor(CaseAssemblySettingsApiType::pathologists);
    pathOptions.onSearchChanged = loadOnTyping(CaseAssemblySettingsApiType::pathologists, &m_pathSearch);
    pathOptions.onItemSelected = [this](const QVariant& item) { choosePathologist(item.toString()); };
    m_pathSearch = new DynamicSearchField(pathOptions, pathSection);
    pathColumn->addWidget(m_pathSearch);
    pathColumn->addWidget(heading(QStringLiteral("Pathologist"), pathSection));
    m_pathCards = new QVBoxLayout;
    pathColumn->addLayout(m_pathCards);
    sections->addWidget(pathSection);

    // Locations.
    auto* locSection = section(content);
    auto* locColumn = new QVBoxLayout(locSection);
    auto* locHead = new QHBoxLayout;
    const QString note =
        QStringLiteral("Note: For selected locations, package creation will be excluded. Only "
                       "unselected locations will continue in the packages workflow.");
    locHead->addWidget(
        heading(QStringLiteral("Select Location to exclude from the package creation"), locSection));
    locHead->addWidget(helpLink(note, locSection));
    locHead->addStretch();
    locColumn->addLayout(locHead);
    DynamicSearchField::Options locOptions;
    locOptions.objectName = QStringLiteral("locationSearch");
    locOptions.hintText = QStringLiteral("Search Location");
    locOptions.emptyText = QStringLiteral("No matching locations");
    locOptions.minimumQueryLength = 3;
    locOptions.searchItems = searchFor(CaseAssemblySettingsApiType::locations);
    locOptions.onSearchChanged = loadOnTyping(CaseAssemblySettingsApiType::locations, &m_locationSearch);
    locOptions.onItemSelected = [this](const QVariant& item) { chooseLocation(item.toString()); };
    m_locationSearch = new DynamicSearchField(locOptions, locSection);
    locColumn->addWidget(m_locationSearch);
    m_locationCards = new QVBoxLayout;
    locColumn->addLayout(m_locationCards);
    sections->addWidget(locSection);
    sections->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_saving = new QLabel(QStringLiteral("Saving..."), this);
    m_saving->setObjectName(QStringLiteral("settingsSaving"));
    bottom->addWidget(m_saving);
    m_saveButton = new DialogSaveButton(
        QString(), 200,
        [this] {
            if (m_bloc.state().hasUnsaved())
                m_bloc.add(SaveGeneralSettings{});
            else
                Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        },
        this);
    m_saveButton->setObjectName(QStringLiteral("settingsSaveButton"));
    bottom->addWidget(m_saveButton);
    column->addLayout(bottom);

    m_labOrgId = CaseAssemblySettingsBloc::getLabOrgID();
    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseAssemblySettingsView::rebuild);
    rebuild();
    m_bloc.add(FetchGeneralSettings{false});
}

void CaseAssemblySettingsView::rebuild()
{
    const auto& s = m_bloc.state();
    m_loader->setVisible(s.isLoading);
    m_body->setVisible(!s.isLoading);
    m_saveButton->setVisible(!s.isLoading && !s.isSaveLoading);
    m_saving->setVisible(!s.isLoading && s.isSaveLoading);
    m_saveButton->setText(s.hasUnsaved() ? QStringLiteral("Save") : QStringLiteral("Back"));
    m_pathSearch->setExternalLoading(s.filterDialogLoader);
    m_locationSearch->setExternalLoading(s.filterDialogLoader);
    fillPathologists();
    fillLocations();
}

void CaseAssemblySettingsView::fillPathologists()
{
    clear(m_pathCards);
    QList<QWidget*> inHouse;
    QList<QWidget*> external;
    for (const AssemblyPathPayload& p : m_bloc.state().selectedPathologists) {
        if (p.isDeleted)
            continue;
        auto* card = new CaseAssemblySettingsCard(
            p.userDisplayName, p.backgroundColor, p.fontColor,
            [this, p] {
                if (p.isUnsaved && !m_bloc.state().savedPathologist(p.userId))
                    m_bloc.add(DeletePathologistEvent{p});
                else
                    askDelete(true, [this, p] { m_bloc.add(DeletePathologistEvent{p}); });
            },
            [this, p] { editPathologist(p); });
        (QString::number(p.userOrgId) == m_labOrgId ? inHouse : external).append(card);
    }
    const auto group = [this](const QString& caption, const QString& name, const QList<QWidget*>& cards) {
        if (cards.isEmpty())
            return;
        auto* label = new QLabel(caption);
        label->setObjectName(name);
        m_pathCards->addWidget(label);
        auto* grid = gridOf(cards, nullptr);
        grid->setObjectName(name + QStringLiteral("Grid"));
        m_pathCards->addWidget(grid);
    };
    group(QStringLiteral("In-house"), QStringLiteral("inHouseGroup"), inHouse);
    group(QStringLiteral("External"), QStringLiteral("externalGroup"), external);
}

void CaseAssemblySettingsView::fillLocations()
{
    clear(m_locationCards);
    QList<QWidget*> cards;
    for (const AssemblyLocationPayload& l : m_bloc.state().selectedReadingLocations) {
        if (l.isDeleted)
            continue;
        cards.append(new CaseAssemblySettingsCard(
            l.displayName, QStringLiteral("#D7EBFB"), QStringLiteral("#313131"),
            [this, l] {
                if (l.isUnsaved)
                    m_bloc.add(DeleteReadingLocationEvent{l});
                else
                    askDelete(false, [this, l] { m_bloc.add(DeleteReadingLocationEvent{l}); });
            },
            nullptr));
    }
    auto* grid = gridOf(cards, nullptr);
    grid->setObjectName(QStringLiteral("locationGrid"));
    m_locationCards->addWidget(grid);
}

void CaseAssemblySettingsView::choosePathologist(const QString& name)
{
    const auto& list = m_bloc.state().pathologistList;
    const auto found = std::find_if(list.begin(), list.end(), [&](const CaseAssemblyPathModel& p) {
        return p.pathName.value_or(QString()).compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == list.end() || found->pathName.value_or(QString()).isEmpty())
        return;
    const CaseAssemblyPathModel chosen = *found;
    for (const auto& entry : m_bloc.state().selectedPathologists)
        if (entry.userId == chosen.pathUserId.value_or(0)) {
            editPathologist(entry);
            return;
        }
    QPointer self(this);
    auto* dialog =
        new AddPathologistDialog(window(), *chosen.pathName, false, {}, {}, [self, chosen](QVariantMap r) {
            if (!self)
                return;
            AssemblyPathPayload entry;
            entry.userId = chosen.pathUserId.value_or(0);
            entry.fontColor = r.value(QStringLiteral("fontColor")).toString();
            entry.backgroundColor = r.value(QStringLiteral("backgroundColor")).toString();
            entry.userDisplayName = *chosen.pathName;
            entry.userOrgId = chosen.userOrgId.value_or(0);
            entry.isUnsaved = true;
            self->m_bloc.add(SelectPathologistEvent{entry, false});
            self->m_pathSearch->setText(QString());
        });
    dialog->showRoute();
}

void CaseAssemblySettingsView::editPathologist(const AssemblyPathPayload& old)
{
    QPointer self(this);
    auto* dialog = new AddPathologistDialog(
        window(), old.userDisplayName, true, old.backgroundColor, old.fontColor, [self, old](QVariantMap r) {
            if (!self)
                return;
            AssemblyPathPayload entry = old;
            entry.fontColor = r.value(QStringLiteral("fontColor")).toString();
            entry.backgroundColor = r.value(QStringLiteral("backgroundColor")).toString();
            entry.isDeleted = false;
            entry.isUnsaved = true;
            self->m_bloc.add(SelectPathologistEvent{entry, true});
        });
    dialog->showRoute();
}

void CaseAssemblySettingsView::chooseLocation(const QString& name)
{
    const auto& list = m_bloc.state().readingLocationList;
    const auto found = std::find_if(list.begin(), list.end(), [&](const ReadingLocationModel& l) {
        return l.accountName.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == list.end() || found->accountName.isEmpty())
        return;
    AssemblyLocationPayload entry;
    entry.accountId = found->accountId;
    entry.displayName = found->accountName;
    entry.isUnsaved = true;
    m_bloc.add(SelectReadingLocationEvent{entry});
    m_locationSearch->setText(QString());
}

void CaseAssemblySettingsView::askDelete(bool pathologist, std::function<void()> remove)
{
    detach(
        [](QPointer<CaseAssemblySettingsView> self, bool pathologist,
           std::function<void()> remove) -> QCoro::Task<> {
            PopupRequest ask;
            ask.message = pathologist ? QStringLiteral("Are you sure you want to delete the Pathologist ?")
                                      : QStringLiteral("Are you sure you want to delete the Location ?");
            ask.popupType = CommonPopupType::confirm;
            ask.width = 500;
            ask.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes")},
                           PopupButton{QStringLiteral("No"), QStringLiteral("No")}};
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
            if (self && answer.is(QStringLiteral("Yes")))
                remove();
        }(QPointer(this), pathologist, std::move(remove)),
        QStringLiteral("CaseAssemblySettingsView: "));
}

#include "moc_CaseAssemblySettingsView.cpp"
