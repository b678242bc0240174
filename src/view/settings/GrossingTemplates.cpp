#include "view/settings/GrossingTemplates.h"

#include "data/Constants.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/settings/AddOrEditTemplate.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/widgets/PadWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(8, 6, 8, 6);
    return label;
}

PopupRequest confirmation(const QString& message)
{
    PopupRequest r;
    r.message = message;
    r.popupType = CommonPopupType::confirm;
    r.title = QStringLiteral("Confirm");
    r.width = 500;
    r.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes"), ThemeColor::brandBlue},
                 PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey, true}};
    return r;
}

QCoro::Task<qint64> organisationId()
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    co_return user ? user->organizationId : 0;
}

} // namespace

GrossingTemplates::GrossingTemplates(GrossingTemplateBloc& bloc, QWidget* parent)
    : QWidget(parent), m_bloc(bloc)
{
    setObjectName(QStringLiteral("grossingTemplatesPage"));
    auto* column = new QVBoxLayout(this);

    auto* card = new QFrame(this);
    card->setStyleSheet(
        QStringLiteral("QFrame#templatesSearchCard { background: #E5EEF5; border-radius: 8px; }"));
    card->setObjectName(QStringLiteral("templatesSearchCard"));
    auto* cardColumn = new QVBoxLayout(card);
    auto* row = new QHBoxLayout;
    cardColumn->addLayout(row);

    CustomDropdown::Options caseOptions;
    caseOptions.minimumCharacters = 1;
    caseOptions.fieldConfiguration.objectName = QStringLiteral("templatesCaseTypeField");
    caseOptions.fieldConfiguration.hintText = QStringLiteral("Search By Case Type");
    caseOptions.fetchSuggestions = [this](QString typed) -> QCoro::Task<QVariantList> {
        QVariantList out;
        for (const OrgCaseTypeModel& c : GrossingTemplatesState::caseTypeSuggestions(caseTypes(), typed))
            out.append(QVariant::fromValue(c));
        if (out.isEmpty())
            QTimer::singleShot(0, this, [this] { m_caseType->setText(QString()); });
        co_return out;
    };
    caseOptions.buildSuggestion = [](const QVariant& item, QWidget* p) -> QWidget* {
        return rowLabel(item.value<OrgCaseTypeModel>().caseTypeDiplayName, p);
    };
    caseOptions.onSelected = [this](const QVariant& item) { chooseCaseType(item.value<OrgCaseTypeModel>()); };
    m_caseType = new CustomDropdown(caseOptions, card);
    row->addWidget(m_caseType, 2);

    CustomDropdown::Options siteOptions;
    siteOptions.minimumCharacters = 1;
    siteOptions.fieldConfiguration.objectName = QStringLiteral("templatesSiteField");
    siteOptions.fieldConfiguration.hintText = QStringLiteral("Search By Site");
    siteOptions.fetchSuggestions = [this](QString typed) -> QCoro::Task<QVariantList> {
        QVariantList out;
        for (const TemplateSiteModel& s : GrossingTemplatesState::siteSuggestions(sites(), typed))
            out.append(QVariant::fromValue(s));
        if (out.isEmpty())
            QTimer::singleShot(0, this, [this] { m_site->setText(QString()); });
        co_return out;
    };
    siteOptions.buildSuggestion = [](const QVariant& item, QWidget* p) -> QWidget* {
        return rowLabel(item.value<TemplateSiteModel>().sitename, p);
    };
    siteOptions.onSelected = [this](const QVariant& item) {
        m_view.chooseSite(item.value<TemplateSiteModel>());
        m_site->setText(QString());
        redrawChips();
        refilter();
        m_name->setFocus();
    };
    m_site = new CustomDropdown(siteOptions, card);
    row->addWidget(m_site, 2);

    m_name = new QLineEdit(card);
    m_name->setObjectName(QStringLiteral("templatesNameFilter"));
    m_name->setPlaceholderText(QStringLiteral("Enter Template Name"));
    row->addWidget(m_name, 2);
    m_summary = new QLineEdit(card);
    m_summary->setObjectName(QStringLiteral("templatesSummaryFilter"));
    m_summary->setPlaceholderText(QStringLiteral("Enter Summary"));
    row->addWidget(m_summary, 2);
    // Typed filters keep only the characters of the lab's texts.
    padwidgets::filterAsTyped(m_name, Constants::onlyLettersNumbersAndSpecialCharacters());
    padwidgets::filterAsTyped(m_summary, Constants::onlyLettersNumbersAndSpecialCharacters());
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_view.templateNameFilter = t;
        refilter();
    });
    connect(m_summary, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_view.summaryFilter = t;
        refilter();
    });
    m_add = new QPushButton(QStringLiteral("Add Template"), card);
    m_add->setObjectName(QStringLiteral("templatesAddButton"));
    row->addWidget(m_add);
    connect(m_add, &QPushButton::clicked, this, &GrossingTemplates::openAdd);

    m_chips = new QWidget(card);
    m_chips->setObjectName(QStringLiteral("templatesChips"));
    new QHBoxLayout(m_chips);
    cardColumn->addWidget(m_chips);
    column->addWidget(card);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_results = new QWidget(scroll);
    m_results->setObjectName(QStringLiteral("templatesResults"));
    m_resultsLayout = new QVBoxLayout(m_results);
    scroll->setWidget(m_results);
    column->addWidget(scroll, 1);

    connect(&m_bloc, &BlocBase::stateChanged, this, &GrossingTemplates::onState);
    m_bloc.add(GetCaseTypeEvent{});
    onState();
    m_caseType->lineEdit()->setFocus();
}

QList<OrgCaseTypeModel> GrossingTemplates::caseTypes() const
{
    const auto* s = m_bloc.loaded();
    return s && s->caseTypes ? *s->caseTypes : QList<OrgCaseTypeModel>{};
}

QList<TemplateSiteModel> GrossingTemplates::sites() const
{
    const auto* s = m_bloc.loaded();
    return s && s->templateSites ? *s->templateSites : QList<TemplateSiteModel>{};
}

QList<GrossTemplatesModel> GrossingTemplates::templates() const
{
    const auto* s = m_bloc.loaded();
    return s && s->grossTemplates ? *s->grossTemplates : QList<GrossTemplatesModel>{};
}

void GrossingTemplates::onState()
{
    const QList<OrgCaseTypeModel> types = caseTypes();
    if (types.size() == 1 && !m_view.selectedCaseType) {
        m_view.selectedCaseType = types.first();
        m_caseType->setText(types.first().caseTypeDiplayName);
    }
    const bool noTypes = types.isEmpty();
    m_caseType->setEnabled(!noTypes);
    const bool chosen = m_view.selectedCaseType.has_value();
    m_site->setEnabled(chosen && !noTypes && !sites().isEmpty());
    m_name->setEnabled(chosen);
    m_summary->setEnabled(chosen);
    refilter();
}

void GrossingTemplates::chooseCaseType(const OrgCaseTypeModel& caseType)
{
    m_view.chooseCaseType(caseType);
    m_caseType->setText(caseType.caseTypeDiplayName);
    m_bloc.add(GetAllGrossingTempleteDataEvent{caseType.caseType});
    m_site->setText(QString());
    redrawChips();
    onState();
    QTimer::singleShot(400, m_site, [site = m_site] { site->lineEdit()->setFocus(); });
}

void GrossingTemplates::onCaseTypeChosen(const OrgCaseTypeModel& caseType)
{
    // The rows must be the case type's that edit, delete and re-order send, also when the add
    // is refused (an accepted add reloads them once more).
    if (!m_view.selectedCaseType || m_view.selectedCaseType->caseType != caseType.caseType)
        m_bloc.add(GetAllGrossingTempleteDataEvent{caseType.caseType});
    m_view.switchToCaseType(caseType);
    m_caseType->setText(caseType.caseTypeDiplayName);
    m_site->setText(QString());
    const QSignalBlocker a(m_name), b(m_summary);
    m_name->clear();
    m_summary->clear();
    redrawChips();
    onState();
}

void GrossingTemplates::refilter()
{
    m_view.filterSearchResult(templates());
    redrawResults();
}

void GrossingTemplates::redrawChips()
{
    auto* layout = static_cast<QHBoxLayout*>(m_chips->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_view.selectedSites.isEmpty())
        layout->addWidget(new QLabel(QStringLiteral("Selected sites: "), m_chips));
    for (int i = 0; i < m_view.selectedSites.size(); ++i) {
        auto* chip = new QToolButton(m_chips);
        chip->setObjectName(QStringLiteral("templatesChip%1").arg(i));
        chip->setText(Utils::buttonText(m_view.selectedSites[i].sitename) + QStringLiteral("  ✕"));
        chip->setFocusPolicy(Qt::NoFocus);
        const bool lit = i == m_view.highlightedChip;
        chip->setProperty("highlighted", lit);
        chip->setStyleSheet(lit ? QStringLiteral("background: %1; color: white;").arg(ThemeColor::brandBlue)
                                : QStringLiteral("background: white; color: black;"));
        connect(chip, &QToolButton::clicked, this, [this, i] {
            m_view.removeChip(i);
            QTimer::singleShot(0, this, [this] {
                redrawChips();
                refilter();
            });
        });
        layout->addWidget(chip);
    }
    layout->addStretch();
}

void GrossingTemplates::redrawResults()
{
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* message = [this] {
        auto* l = new QLabel(m_results);
        l->setObjectName(QStringLiteral("templatesMessage"));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }();
    if (templates().isEmpty()) {
        message->setText(m_view.selectedCaseType ? GrossingTemplatesState::kNoRecords
                                                 : GrossingTemplatesState::kChooseCaseType);
        m_resultsLayout->addWidget(message);
        m_resultsLayout->addStretch();
        return;
    }
    auto* header = new QWidget(m_results);
    header->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(ThemeColor::brandBlue));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(new QLabel(QStringLiteral("Results"), header), 1);
    headerRow->addWidget(new QLabel(QStringLiteral("Active"), header));
    auto* all = new QCheckBox(header);
    all->setObjectName(QStringLiteral("templatesActiveSwitch"));
    all->setChecked(!m_view.activeOnly);
    connect(all, &QCheckBox::toggled, this, [this](bool showAll) {
        m_view.activeOnly = !showAll;
        QTimer::singleShot(0, this, [this] { refilter(); });
    });
    headerRow->addWidget(all);
    headerRow->addWidget(new QLabel(QStringLiteral("All"), header));
    m_resultsLayout->addWidget(header);
    if (m_view.displayed.isEmpty()) {
        message->setText(GrossingTemplatesState::kNoRecords);
        m_resultsLayout->addWidget(message);
    } else {
        delete message;
        auto* headings = new QWidget(m_results);
        auto* h = new QHBoxLayout(headings);
        for (const QString& t : {QStringLiteral("Site"), QStringLiteral("Name"), QStringLiteral("Summary"),
                                 QStringLiteral("Default")})
            h->addWidget(new QLabel(t, headings), t == QStringLiteral("Summary") ? 3 : 1);
        m_resultsLayout->addWidget(headings);
    }
    for (int i = 0; i < m_view.displayed.size(); ++i) {
        const GrossTemplatesModel t = m_view.displayed[i];
        auto* rowWidget = new QFrame(m_results);
        rowWidget->setObjectName(QStringLiteral("templatesRow%1").arg(i));
        rowWidget->setProperty("templateRow", i);
        rowWidget->installEventFilter(this);
        rowWidget->setStyleSheet(
            t.isActive ? QStringLiteral("QFrame { background: white; }")
                       : QStringLiteral("QFrame { background: %1; }").arg(ThemeColor::dividerGrey));
        auto* r = new QHBoxLayout(rowWidget);
        auto* site = rowLabel(t.siteName, rowWidget);
        site->setToolTip(Utils::plainToolTip(t.siteName));
        auto* name = rowLabel(t.preferenceName, rowWidget);
        name->setToolTip(Utils::plainToolTip(t.preferenceName));
        name->setAlignment(Qt::AlignCenter);
        // A template's text is shown as text, never as markup.
        site->setTextFormat(Qt::PlainText);
        name->setTextFormat(Qt::PlainText);
        auto* summary = rowLabel(t.preferenceValue, rowWidget);
        summary->setTextFormat(Qt::PlainText);
        summary->setToolTip(Utils::plainToolTip(t.preferenceValue));
        summary->setWordWrap(true);
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 12);
        r->addWidget(site, 1);
        r->addWidget(name, 1);
        r->addWidget(summary, 3);
        r->addWidget(new QLabel(t.isDefault ? QStringLiteral("✔") : QString(), rowWidget), 1);
        auto* del = new QToolButton(rowWidget);
        del->setObjectName(QStringLiteral("templatesDelete%1").arg(i));
        del->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/delete.svg"), QSize(22, 22))));
        del->setToolTip(QStringLiteral("Delete"));
        del->setFocusPolicy(Qt::NoFocus);
        connect(del, &QToolButton::clicked, this,
                [this, t] { detach(confirmDelete(t), QStringLiteral("GrossingTemplates")); });
        r->addWidget(del);
        m_resultsLayout->addWidget(rowWidget);
    }
    m_resultsLayout->addStretch();
}

QCoro::Task<> GrossingTemplates::confirmDelete(GrossTemplatesModel tpl)
{
    const QPointer<GrossingTemplates> self(this);
    const PopupAnswer answer =
        co_await Utils::navigatorKey().showPopup(confirmation(GrossingTemplatesState::kDeleteQuestion));
    if (!self || !answer.is(QStringLiteral("Yes")))
        co_return;
    const QString caseType = m_view.selectedCaseType ? m_view.selectedCaseType->caseType : m_caseType->text();
    const qint64 organisation = co_await organisationId();
    if (!self)
        co_return;
    m_bloc.add(DeleteGrossingTemplateEvent{tpl.tempID.toLongLong(), organisation, caseType});
}

QCoro::Task<> GrossingTemplates::reorder(int from, int to)
{
    const QPointer<GrossingTemplates> self(this);
    const GrossingTemplatesState::Reorder r = m_view.onReOrderFunction(from, to);
    if (!r.refusal.isEmpty()) {
        Utils::showSnackBar(r.refusal);
        co_return;
    }
    if (r.draggedTempID.isEmpty())
        co_return;
    redrawResults();
    const PopupAnswer answer =
        co_await Utils::navigatorKey().showPopup(confirmation(GrossingTemplatesState::kReorderQuestion));
    if (!self)
        co_return;
    if (!answer.is(QStringLiteral("Yes"))) {
        m_view.undoReorder(r);
        redrawResults();
        co_return;
    }
    const QString caseType = m_view.selectedCaseType ? m_view.selectedCaseType->caseType : QString();
    const qint64 organisation = co_await organisationId();
    if (!self)
        co_return;
    m_bloc.add(SwapBetweenTempleteDataEvent{r.draggedTempID, r.swappedTempID, QString::number(organisation),
                                            caseType});
}

void GrossingTemplates::openAdd()
{
    auto* dialog = new AddOrEditTemplate(
        window(), m_bloc, caseTypes(), [self = QPointer<GrossingTemplates>(this)](const OrgCaseTypeModel& c) {
            if (self)
                self->onCaseTypeChosen(c);
        });
    dialog->showRoute();
}

void GrossingTemplates::openEdit(int row)
{
    if (row < 0 || row >= m_view.displayed.size())
        return;
    auto* dialog = new AddOrEditTemplate(window(), m_bloc, m_view.displayed[row],
                                         m_view.selectedCaseType.value_or(OrgCaseTypeModel{}));
    dialog->showRoute();
}

int GrossingTemplates::rowAt(const QPoint& globalPos) const
{
    for (QWidget* w = m_results->childAt(m_results->mapFromGlobal(globalPos)); w && w != m_results;
         w = w->parentWidget())
        if (w->property("templateRow").isValid())
            return w->property("templateRow").toInt();
    return -1;
}

void GrossingTemplates::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void GrossingTemplates::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

GrossingTemplates::~GrossingTemplates()
{
    qApp->removeEventFilter(this);
}

void GrossingTemplates::keyHeard()
{
    // A key while the focus rests on nothing visible brings it back to the case type, unless a
    // dialog covers the page (its own handler decides there).
    if (OverlayDialog::topRoute(window()))
        return;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->width() == 0 || !focus->isVisible() || !isAncestorOf(focus))
        m_caseType->lineEdit()->setFocus(Qt::OtherFocusReason);
}

bool GrossingTemplates::eventFilter(QObject* watched, QEvent* event)
{
    // Every key of the application is heard once, where it starts (the focused widget, or the
    // window when nothing has the focus), and goes on.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const QWidget* focus = QApplication::focusWidget();
        if (watched == focus || (!focus && static_cast<QWidget*>(watched)->isWindow()))
            keyHeard();
    }
    if (!watched->property("templateRow").isValid())
        return QWidget::eventFilter(watched, event);
    const int row = watched->property("templateRow").toInt();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            break;
        m_dragFrom = row;
        m_pressAt = press->globalPosition().toPoint();
        m_dragging = false;
        return true;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (m_dragFrom >= 0 && (move->globalPosition().toPoint() - m_pressAt).manhattanLength() >=
                                   QApplication::startDragDistance())
            m_dragging = true;
        return m_dragFrom >= 0;
    }
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        const int from = m_dragFrom;
        // A release away from the press is a drag even when no move was delivered in between.
        const bool dragged =
            m_dragging || (release->globalPosition().toPoint() - m_pressAt).manhattanLength() >=
                              QApplication::startDragDistance();
        m_dragFrom = -1;
        m_dragging = false;
        if (!dragged) {
            QTimer::singleShot(0, this, [this, row] { openEdit(row); });
            return true;
        }
        // A row dropped on another row moves there, through the same rules and question as any re-order.
        const int to = rowAt(release->globalPosition().toPoint());
        // reorder takes the insertion index: below the row when moving down.
        if (from >= 0 && to >= 0 && to != from) {
            const int insertAt = to > from ? to + 1 : to;
            QTimer::singleShot(0, this, [this, from, insertAt] {
                detach(reorder(from, insertAt), QStringLiteral("Error re-ordering: "));
            });
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_GrossingTemplates.cpp"
