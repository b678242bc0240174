#include "view/grossing_module/grossing_area/fields/GrossingFormFields.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "utils/Async.h"
#include "utils/ScreenInterface.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

GrossingAreaBloc* form()
{
    return dynamic_cast<GrossingAreaBloc*>(&CorvaLog::current().get<GrossingAreaBlocSeam>());
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: black;"));
    return label;
}

} // namespace

QString TextWidget::textFor(const QString& key, const SpecimenInfoModel& jar)
{
    const QString k = key.toLower();
    const QString text = k == QStringLiteral("ruleouts") ? jar.ruleOuts
                         : k == QStringLiteral("notes")  ? jar.siteNotes
                                                         : jar.procedureList;
    return text == QStringLiteral("null") ? QString() : text;
}

TextWidget::TextWidget(FormFieldSetting setting, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("textWidget_") + setting.key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(5);
    column->addWidget(heading(setting.heading, this));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("textWidgetText"));
    m_text->setReadOnly(true);
    m_text->setFixedHeight(129);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F5F5F5; border: 1px solid #9E9E9E; "
                                         "border-radius: 10px; }"));
    column->addWidget(m_text);
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded())
        m_text->setPlainText(textFor(setting.key, open->specimenInfo));
}

CheckBoxWidget::CheckBoxWidget(FormFieldSetting setting, AccountCaseTypeConfig config, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting)), m_config(std::move(config))
{
    setObjectName(QStringLiteral("checkBox_") + m_setting.key);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(16);
    m_box = new QToolButton(this);
    m_box->setObjectName(QStringLiteral("checkBoxBox"));
    m_box->setFixedSize(40, 40);
    row->addWidget(m_box);
    auto* label = new QLabel(m_setting.heading, this);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; color: black;"));
    row->addWidget(label, 1);
    connect(m_box, &QToolButton::clicked, this, &CheckBoxWidget::tapped);
    if (GrossingAreaBloc* f = form())
        connect(f, &GrossingAreaBloc::stateChanged, this, &CheckBoxWidget::render);
    connect(&CorvaLog::current().get<GrossingBloc>(), &BlocBase::stateChanged, this, &CheckBoxWidget::render);
    render();
}

bool CheckBoxWidget::isSiteBox() const
{
    return m_setting.key.toLower() == QStringLiteral("sitenotsubmitted");
}

void CheckBoxWidget::render()
{
    const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded();
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!open || !state) {
        hide();
        return;
    }
    if (isSiteBox() && open->hideSiteNotSubmitted.value_or(false)) {
        hide();
        return;
    }
    show();
    const bool site = state->siteNotSubmitted;
    const bool checked = isSiteBox() ? site : state->margin.value_or(open->specimenInfo.siteMargins);
    const bool enabled = isSiteBox() || !site;
    m_box->setText(checked ? QStringLiteral("✓") : QString());
    m_box->setProperty("checked", checked);
    m_box->setEnabled(enabled);
    const QString mark = !isSiteBox() && site ? QStringLiteral("#9E9E9E") : QStringLiteral("#2E7D32");
    m_box->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 0.8px solid #9E9E9E; "
                                        "border-radius: 8px; font-size: 28px; color: %2; }")
                             .arg(enabled ? QStringLiteral("white") : QStringLiteral("#EEEEEE"), mark));
}

void CheckBoxWidget::tapped()
{
    GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded();
    if (!state || !open)
        return;
    if (!isSiteBox()) {
        if (state->siteNotSubmitted)
            return;
        GrossAreaDataEvent edit;
        edit.margin = !state->margin.value_or(false);
        edit.isGrossingAreaEdited = true;
        f->grossAreaData(edit);
        return;
    }
    if (m_asking)
        return;
    const bool site = state->siteNotSubmitted;
    PopupRequest ask;
    ask.popupType = CommonPopupType::confirm;
    ask.width = 500;
    ask.showCloseIcon = true;
    ask.message = site ? QStringLiteral("Are you sure to revert this change?")
                       : QStringLiteral("Are you sure to mark this site as not submitted?");
    ask.subText =
        site ? QStringLiteral("Note: Now the site will be marked as submitted. Please verify all the "
                              "details to proceed.")
             : QStringLiteral("Note: Any unsaved information will be discarded.");
    ask.actions = {PopupButton{QStringLiteral("Save"), QStringLiteral("Save")},
                   PopupButton{QStringLiteral("Cancel"), QStringLiteral("Cancel"), ThemeColor::grey}};
    SiteNotSumbittedEvent event;
    event.siteNotSubmitted = !site;
    event.caseId = open->caseInformation.caseId;
    event.sequence = open->jarDetails.sequence;
    event.accountCaseTypeConfig = m_config;
    event.jarDetails = open->jarDetails;
    m_asking = true;
    detach(
        [](QPointer<CheckBoxWidget> self, PopupRequest ask, SiteNotSumbittedEvent event) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
            if (!self)
                co_return;
            self->m_asking = false;
            if (!answer.is(QStringLiteral("Save")))
                co_return;
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return;
            event.modifiedBy = user ? user->userId : 0;
            if (GrossingAreaBloc* f = form())
                co_await f->siteNotSubmitted(event);
        }(QPointer<CheckBoxWidget>(this), ask, event),
        QStringLiteral("Error marking the site: "));
}
