#include "view/settings/AddOrEditTemplate.h"

#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/settings/bloc/GrossingTemplatesState.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(8, 6, 8, 6);
    return label;
}

} // namespace

AddOrEditTemplate::AddOrEditTemplate(QWidget* window, GrossingTemplateBloc& bloc,
                                     QList<OrgCaseTypeModel> caseTypes, CaseTypeChosen onCaseTypeChosen)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_bloc(bloc),
      m_caseTypes(std::move(caseTypes)), m_onCaseTypeChosen(std::move(onCaseTypeChosen))
{
    build();
}

AddOrEditTemplate::AddOrEditTemplate(QWidget* window, GrossingTemplateBloc& bloc,
                                     const GrossTemplatesModel& tpl, const OrgCaseTypeModel& pageCaseType)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_bloc(bloc),
      m_state(tpl, pageCaseType,
              bloc.loaded() && bloc.loaded()->templateSites ? *bloc.loaded()->templateSites
                                                            : QList<TemplateSiteModel>{})
{
    build();
}

void AddOrEditTemplate::build()
{
    setObjectName(QStringLiteral("addOrEditTemplate"));
    QWidget* host = OverlayDialog::hostWindow(parentWidget());
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("addOrEditTemplatePanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#addOrEditTemplatePanel { background: white; border-radius: 12px; }"));
    frame->setFixedWidth(area.width() / 2);
    auto* column = new QVBoxLayout(frame);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(ThemeColor::brandBlue));
    auto* headerRow = new QHBoxLayout(header);
    auto* title = new QLabel(
        m_state.editMode() ? QStringLiteral("Edit Template") : QStringLiteral("Add New Template"), header);
    title->setObjectName(QStringLiteral("addOrEditTemplateTitle"));
    title->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(title, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("addOrEditTemplateClose"));
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &AddOrEditTemplate::discard);
    headerRow->addWidget(close);
    column->addWidget(header);

    auto* first = new QHBoxLayout;
    if (m_state.editMode()) {
        m_caseTypeReadOnly = new QLineEdit(frame);
        m_caseTypeReadOnly->setObjectName(QStringLiteral("addOrEditTemplateCaseType"));
        m_caseTypeReadOnly->setPlaceholderText(m_state.caseType ? m_state.caseType->caseTypeDiplayName
                                                                : QString());
        m_caseTypeReadOnly->setEnabled(false);
        first->addWidget(m_caseTypeReadOnly);
    } else {
        CustomDropdown::Options o;
        o.fieldConfiguration.objectName = QStringLiteral("addOrEditTemplateCaseType");
        o.fieldConfiguration.hintText = QStringLiteral("Search By Case Type");
        o.fieldConfiguration.maxLength = AddOrEditTemplateState::kFieldMax;
        o.fieldConfiguration.onChanged = [this](const QString& t) {
            m_state.caseTypeTextChanged(t);
            refresh();
        };
        o.fetchSuggestions = [this](QString typed) -> QCoro::Task<QVariantList> {
            QVariantList out;
            for (const OrgCaseTypeModel& c : GrossingTemplatesState::caseTypeSuggestions(m_caseTypes, typed))
                out.append(QVariant::fromValue(c));
            co_return out;
        };
        o.buildSuggestion = [](const QVariant& item, QWidget* p) -> QWidget* {
            return rowLabel(item.value<OrgCaseTypeModel>().caseTypeDiplayName, p);
        };
        o.onSelected = [this](const QVariant& item) {
            detach(loadSites(item.value<OrgCaseTypeModel>()), QStringLiteral("AddOrEditTemplate"));
        };
        m_caseTypeField = new CustomDropdown(o, frame);
        first->addWidget(m_caseTypeField);
    }
    CustomDropdown::Options so;
    so.fieldConfiguration.objectName = QStringLiteral("addOrEditTemplateSite");
    so.fieldConfiguration.hintText = QStringLiteral("Search By Site");
    so.fieldConfiguration.maxLength = AddOrEditTemplateState::kFieldMax;
    so.fieldConfiguration.onChanged = [this](const QString& t) {
        m_state.siteText = t;
        refresh();
    };
    so.fetchSuggestions = [this](QString typed) -> QCoro::Task<QVariantList> {
        QVariantList out;
        for (const TemplateSiteModel& s : GrossingTemplatesState::siteSuggestions(m_state.sites, typed))
            out.append(QVariant::fromValue(s));
        co_return out;
    };
    so.buildSuggestion = [](const QVariant& item, QWidget* p) -> QWidget* {
        return rowLabel(item.value<TemplateSiteModel>().sitename, p);
    };
    so.onSelected = [this](const QVariant& item) {
        m_state.chooseSite(item.value<TemplateSiteModel>());
        m_siteField->setText(m_state.siteText);
        m_name->setFocus();
        refresh();
    };
    m_siteField = new CustomDropdown(so, frame);
    first->addWidget(m_siteField);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    m_name = new QLineEdit(frame);
    m_name->setObjectName(QStringLiteral("addOrEditTemplateName"));
    m_name->setPlaceholderText(QStringLiteral("Enter Name"));
    m_name->setMaxLength(AddOrEditTemplateState::kNameMax);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString kept = AddOrEditTemplateState::blanksEmptied(t);
        if (kept != t) {
            m_name->setText(kept);
            return;
        }
        m_state.nameText = t;
        refresh();
    });
    second->addWidget(m_name, 1);
    m_default = new QCheckBox(QStringLiteral("Default"), frame);
    m_default->setObjectName(QStringLiteral("addOrEditTemplateDefault"));
    connect(m_default, &QCheckBox::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        m_state.isDefault = on;
        refresh();
    });
    second->addWidget(m_default);
    m_active = new QCheckBox(QStringLiteral("Active"), frame);
    m_active->setObjectName(QStringLiteral("addOrEditTemplateActive"));
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            detach(activeToggled(on), QStringLiteral("AddOrEditTemplate"));
    });
    second->addWidget(m_active);
    column->addLayout(second);

    m_summary = new QPlainTextEdit(frame);
    m_summary->setObjectName(QStringLiteral("addOrEditTemplateSummary"));
    m_summary->setPlaceholderText(QStringLiteral("Enter Summary"));
    m_summary->setMinimumHeight(200);
    m_summary->setTabChangesFocus(true);
    connect(m_summary, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_summary->toPlainText();
        const Utils::EditedText kept = Utils::limitedEdit(
            m_state.summaryText, t, m_summary->textCursor().position(), AddOrEditTemplateState::kSummaryMax);
        if (kept.text != t) {
            Utils::showEditedText(m_summary, kept); // taken as it comes back through here
            return;
        }
        if (AddOrEditTemplateState::blanksEmptied(t) != t) {
            m_summary->clear();
            return;
        }
        m_state.summaryText = t;
        refresh();
    });
    column->addWidget(m_summary, 1);

    m_message = new QLabel(frame);
    m_message->setObjectName(QStringLiteral("addOrEditTemplateMessage"));
    m_message->setTextFormat(Qt::PlainText);
    column->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (!m_state.editMode()) {
        m_saveMore = new QPushButton(QStringLiteral("Save && Add More"), frame);
        m_saveMore->setObjectName(QStringLiteral("addOrEditTemplateSaveMore"));
        m_saveMore->setFixedSize(180, 42);
        connect(m_saveMore, &QPushButton::clicked, this,
                [this] { detach(save(false), QStringLiteral("AddOrEditTemplate")); });
        buttons->addWidget(m_saveMore);
    }
    m_save = new QPushButton(QStringLiteral("Save"), frame);
    m_save->setObjectName(QStringLiteral("addOrEditTemplateSave"));
    m_save->setFixedSize(110, 42);
    connect(m_save, &QPushButton::clicked, this,
            [this] { detach(save(true), QStringLiteral("AddOrEditTemplate")); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    if (m_state.editMode()) {
        m_siteField->setText(m_state.siteText);
        const QSignalBlocker a(m_name), b(m_summary);
        m_name->setText(m_state.nameText);
        m_summary->setPlainText(m_state.summaryText);
    }
    refresh();
}

void AddOrEditTemplate::refresh()
{
    m_refreshing = true;
    m_default->setChecked(m_state.isDefault);
    m_active->setChecked(m_state.isActive);
    m_refreshing = false;
    if (!m_state.editMode()) {
        const bool siteTakesInput = m_state.caseType && !m_state.caseTypeText.trimmed().isEmpty();
        m_siteField->setEnabled(siteTakesInput);
        if (!siteTakesInput && !m_siteField->text().isEmpty())
            m_siteField->setText(QString());
    }
    const bool canSave = m_state.canSave();
    m_save->setVisible(canSave);
    if (m_saveMore)
        m_saveMore->setVisible(canSave);
}

QCoro::Task<> AddOrEditTemplate::loadSites(OrgCaseTypeModel caseType)
{
    const QPointer<AddOrEditTemplate> self(this);
    m_caseTypeField->setText(caseType.caseTypeDiplayName);
    m_state.chooseCaseType(caseType, {});
    m_siteField->setText(QString());
    refresh();
    GrossingTemplateRepo repo;
    const std::optional<QList<TemplateSiteModel>> sites = co_await repo.gettemplatesites(caseType.caseType);
    if (!self)
        co_return;
    if (m_state.caseType == caseType)
        m_state.sites = sites.value_or(QList<TemplateSiteModel>{});
    QTimer::singleShot(0, this, [this] { m_siteField->lineEdit()->setFocus(); });
    refresh();
}

QCoro::Task<> AddOrEditTemplate::activeToggled(bool ticked)
{
    const QPointer<AddOrEditTemplate> self(this);
    if (!m_state.activeClearNeedsQuestion(ticked)) {
        m_state.isActive = ticked;
        refresh();
        co_return;
    }
    PopupRequest r;
    r.message = AddOrEditTemplateState::kDefaultInactiveQuestion;
    r.popupType = CommonPopupType::confirm;
    r.title = QStringLiteral("Confirm");
    r.width = 500;
    r.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes"), ThemeColor::brandBlue},
                 PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey, true}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(r);
    if (!self)
        co_return;
    m_state.answerDefaultInactive(answer.is(QStringLiteral("Yes")));
    refresh();
}

QCoro::Task<> AddOrEditTemplate::save(bool closeOnSuccess)
{
    const QPointer<AddOrEditTemplate> self(this);
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!self)
        co_return;
    m_message->clear();
    AddOrEditGrossingTemplateEvent e;
    e.request = m_state.request(user ? user->organizationId : 0, user ? user->userId : 0);
    e.closeOnSuccess = closeOnSuccess;
    e.dialogKey.owner = this;
    e.dialogKey.showMessage = [self](const QString& text) {
        if (self)
            self->m_message->setText(text);
    };
    e.dialogKey.close = [self] {
        if (self)
            self->closeRoute(QDialog::Accepted);
    };
    if (!closeOnSuccess)
        e.onSaved = [self] {
            if (!self)
                return;
            self->m_state.clearForNext();
            const QSignalBlocker a(self->m_name), b(self->m_summary);
            self->m_name->clear();
            self->m_summary->clear();
            self->m_siteField->setText(QString());
            self->m_name->setFocus();
            self->refresh();
        };
    const std::optional<OrgCaseTypeModel> chosen = m_state.caseType;
    m_bloc.add(std::move(e));
    if (!m_state.editMode() && chosen && m_onCaseTypeChosen)
        m_onCaseTypeChosen(*chosen);
}

void AddOrEditTemplate::discard()
{
    if (m_state.checkChangesInTextField())
        Utils::showSnackBar(AddOrEditTemplateState::kDiscarded);
    closeRoute(QDialog::Rejected);
}

void AddOrEditTemplate::dismissRequested()
{
    // Only while the dialog is the topmost route (not under the overlay or a question).
    if (isTopRoute())
        discard();
}

#include "moc_AddOrEditTemplate.cpp"
