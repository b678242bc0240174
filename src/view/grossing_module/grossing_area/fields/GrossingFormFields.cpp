/*
 * Builds the grossing form's fields from their settings: read-only jar text, check boxes, option
 * cards, the prostate lengths and the fragment counter with its dimension rows. Each field starts
 * from the open jar in GrossingBloc; the editable ones pass their changes to the shared
 * GrossingAreaBloc as events that carry just what changed, and draw themselves again when that
 * bloc reports a new state. Start values go out without the edited flag, while a user's change
 * sets it. Popups and repository reads finish later, so their callbacks hold a QPointer to the
 * field and check it before they touch anything. While the site is marked as not submitted, the
 * editable fields turn grey and take no input, except the site box, which can revert the mark.
 */
#include "view/grossing_module/grossing_area/fields/GrossingFormFields.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/OrganizationAttributesModel.h"
#include "data/repository/GrossingAreaRepo.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ScreenInterface.h"
#include "utils/StreamManager.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing_area/bloc/FragmentRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/CoresPopUp.h"
#include "view/widgets/LengthNumpadPopup.h"
#include "view/widgets/NumberPadPopup.h"
#include "view/widgets/PadDialog.h"
#include "view/widgets/RadioPopup.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks the form's bloc up anew on each call, so the fields keep no pointer to it. A callback that
// may run late has to check its own widget before it calls this, because the composition that owns
// the bloc can go when the window closes.
GrossingAreaBloc* form()
{
    return &CorvaLog::current().get<GrossingAreaBloc>();
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: black;"));
    return label;
}

} // namespace

// Chooses the jar text by key, whatever its case: "ruleOuts" gives the rule-outs, "notes" the site
// notes, and any other key falls through to the procedure list. The exact lowercase word "null"
// counts as no text, so the field shows empty instead of the word.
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
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F5F5F5; border: 1px solid #9E9E9E; "
                                         "border-radius: 10px; }"));
    column->addWidget(m_text);
    // Filled once, when built: this widget follows no bloc, so a later change of the jar does not
    // reach it. With no jar open the box stays empty.
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded())
        m_text->setPlainText(textFor(setting.key, open->specimenInfo));
}

// The setting and the config are moved into the members, so the body has to read m_setting; the
// parameter is empty by then. The box listens to both blocs because render needs both: the open
// jar from one and the form's state from the other.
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

// One class serves two kinds of box. The key, compared in lower case, picks the site box; any
// other key makes it a margin box, and render and tapped both branch on this.
bool CheckBoxWidget::isSiteBox() const
{
    return m_setting.key.toLower() == QStringLiteral("sitenotsubmitted");
}

// Draws the box from the two blocs and keeps no checked flag of its own, so what it shows cannot
// drift from the state. With no open jar or no loaded form there is nothing to show, and it hides
// until a later state change brings both.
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
    // For the margin box, a choice made in the form wins over the jar's saved margin; the saved
    // one shows as long as the form's value is unset.
    const bool checked = isSiteBox() ? site : state->margin.value_or(open->specimenInfo.siteMargins);
    // The site box stays enabled while the site is not submitted, since it is the way back. The
    // margin box is locked in that state, and its mark turns from green to grey.
    const bool enabled = isSiteBox() || !site;
    m_box->setText(checked ? QStringLiteral("✓") : QString());
    m_box->setEnabled(enabled);
    const QString mark = !isSiteBox() && site ? QStringLiteral("#9E9E9E") : QStringLiteral("#2E7D32");
    m_box->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 0.8px solid #9E9E9E; "
                                        "border-radius: 8px; font-size: 28px; color: %2; }")
                             .arg(enabled ? QStringLiteral("white") : QStringLiteral("#EEEEEE"), mark));
}

// The margin box posts its change at once as an edit. The site box asks first, because the change
// goes through the bloc's own siteNotSubmitted call and discards unsaved information; nothing is
// altered here until the popup returns "Save".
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
    // The jar reopens either way, and a dictation would go with its screen.
    if (m_asking || AudioNotes::refuseLeavingJar())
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
    // Filled before the popup opens, so the answer applies to the case and jar the question was
    // asked about, whatever is open when it comes back.
    SiteNotSumbittedEvent event;
    event.siteNotSubmitted = !site;
    event.caseId = open->caseInformation.caseId;
    event.sequence = open->jarDetails.sequence;
    event.accountCaseTypeConfig = m_config;
    event.jarDetails = open->jarDetails;
    // Set until the popup answers, so a second tap cannot stack another question on the first.
    m_asking = true;
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame and live across co_await, while captures would belong to the temporary
    // lambda, which is gone once this statement ends.
    detach(
        [](QPointer<CheckBoxWidget> self, PopupRequest ask, SiteNotSumbittedEvent event) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
            if (!self)
                co_return;
            // Cleared before the answer is looked at, so a cancelled question also lets the box be
            // tapped again.
            self->m_asking = false;
            if (!answer.is(QStringLiteral("Save")))
                co_return;
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self)
                co_return;
            // Without stored user details the change is sent with user id 0 rather than dropped.
            event.modifiedBy = user ? user->userId : 0;
            if (GrossingAreaBloc* f = form())
                co_await f->siteNotSubmitted(event);
        }(QPointer<CheckBoxWidget>(this), ask, event),
        QStringLiteral("Error marking the site: "));
}

// The heading, not the key, decides which attribute the field edits, and it must match in full
// apart from case. "Color" gives color, but "Fixatives" would give other, whose choice is never
// sent.
RadioPopUpForCaseType::Attribute RadioPopUpForCaseType::attributeOf(const QString& heading)
{
    const QString h = heading.toLower();
    if (h == QStringLiteral("color"))
        return Attribute::color;
    if (h == QStringLiteral("fixative"))
        return Attribute::fixative;
    if (h == QStringLiteral("container anatomic site"))
        return Attribute::containerAnatomic;
    if (h == QStringLiteral("clarity"))
        return Attribute::clarity;
    if (h == QStringLiteral("cores"))
        return Attribute::cores;
    return Attribute::other;
}

RadioPopUpForCaseType::RadioPopUpForCaseType(FormFieldSetting setting, int layoutNumber, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting)), m_attribute(attributeOf(m_setting.heading))
{
    setObjectName(QStringLiteral("radioField_") + m_setting.key);
    if (m_attribute == Attribute::other)
        qWarning().noquote() << "Grossing form: option field" << m_setting.heading
                             << "edits no known attribute; its choice is not saved";
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(Utils::headdingWithAsterisk(m_setting.heading, m_setting.mandatory), this);
    title->setTextFormat(Qt::RichText);
    column->addWidget(title);
    m_card = new QToolButton(this);
    m_card->setObjectName(QStringLiteral("radioFieldCard"));
    m_card->setMinimumSize(80, 40);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_card->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(m_card);
    if (layoutNumber == 1 && m_attribute != Attribute::containerAnatomic)
        setMaximumWidth(QWIDGETSIZE_MAX); // the row decides the 48 % share
    connect(m_card, &QToolButton::clicked, this, &RadioPopUpForCaseType::tapped);
    if (GrossingAreaBloc* f = form())
        connect(f, &GrossingAreaBloc::stateChanged, this, &RadioPopUpForCaseType::render);
    // Drawn once before the options arrive, so the card has its look while the repository is being
    // read; loadDefaultRadioPopUpValues draws it again with the start value.
    render();
    detach(loadDefaultRadioPopUpValues(), QStringLiteral("Error loading the options: "));
}

// Clarity and cores can share one list because the case type decides which of them is loaded:
// general cytology fills it with clarities, prostate histology with cores. The fixative and the
// container site share the second list in the same way.
QList<RadioPopUpOption> RadioPopUpForCaseType::optionsFor(Attribute attribute) const
{
    switch (attribute) {
    case Attribute::color:
        return m_colors;
    case Attribute::clarity:
    case Attribute::cores:
        return m_third;
    default:
        return m_second;
    }
}

// Loads the option lists for the jar's case type, then settles the start value: the saved one, or
// the first option when the jar has none. The lists are replaced together after the last read, so
// a tap during loading sees the old lists and not a half-filled set.
QCoro::Task<> RadioPopUpForCaseType::loadDefaultRadioPopUpValues()
{
    QPointer<RadioPopUpForCaseType> self(this);
    const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded();
    if (!open)
        co_return;
    // What the reads need is copied out before the first co_await; the pointer to the open jar is
    // not used after it, since the jar may change or close in the meantime.
    const qint64 org = open->caseInformation.labOrgId;
    const QString caseType = open->caseInformation.caseType;
    const SpecimenInfoModel jar = open->specimenInfo;
    GrossingAreaRepo& repo = CorvaLog::current().get<GrossingAreaRepo>();
    // Leaves out options that are switched off or have no name, so the first entry, which can
    // become the start value, is one the user could also pick.
    auto options = [](const QList<OrganizationAttributesModel>& list) {
        QList<RadioPopUpOption> out;
        for (const OrganizationAttributesModel& a : list)
            if (a.isActive && !a.attributeName.isEmpty())
                out.append(RadioPopUpOption{a.attributeName, a.value});
        return out;
    };
    QList<RadioPopUpOption> colors, second, third;
    // Without an organization or a case type there is nothing to ask for; the lists stay empty and
    // the saved value is shown as it is.
    if (org != 0 && !caseType.isEmpty()) {
        const QString lower = caseType.toLower();
        const QString secondType = lower == QStringLiteral("gyn histology_main")
                                       ? QStringLiteral("container anatomic site")
                                       : QStringLiteral("fixatives");
        // The repository is the composition's: once the field is gone (the window closed, the
        // composition with it), it is not asked again.
        second = options(co_await repo.getOrganiZationAttributesData(org, caseType, secondType));
        if (!self)
            co_return;
        colors = options(co_await repo.getOrganiZationAttributesData(org, caseType, QStringLiteral("color")));
        if (!self)
            co_return;
        if (lower == QStringLiteral("general cytology")) {
            third = options(
                co_await repo.getOrganiZationAttributesData(org, caseType, QStringLiteral("clarity")));
        } else if (lower == QStringLiteral("prostate histology")) {
            third =
                options(co_await repo.getOrganiZationAttributesData(org, caseType, QStringLiteral("cores")));
            // "Others" is added just to a list that has cores. An empty list must stay empty,
            // because that is what leads the cores popup to its number pad.
            if (!third.isEmpty())
                third.append(RadioPopUpOption{QStringLiteral("Others"), QStringLiteral("Others")});
        }
    }
    // Covers the wait for the third list, which has no check of its own inside the branches above.
    if (!self)
        co_return;
    m_colors = colors;
    m_second = second;
    m_third = third;
    // For color, clarity and cores a blank counts as no value, and so does "null" in any case. The
    // fixative and the container site use the stricter test further down, where a blank text is
    // kept.
    auto invalid = [](const QString& v) {
        return v.trimmed().isEmpty() || v.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0;
    };
    QString saved;
    bool none = false;
    switch (m_attribute) {
    case Attribute::color:
        saved = jar.grossAttr(4);
        none = invalid(saved);
        break;
    case Attribute::clarity:
        saved = jar.grossAttr(3);
        none = invalid(saved);
        break;
    case Attribute::cores:
        saved = jar.grossAttr(1);
        none = invalid(saved);
        break;
    case Attribute::fixative:
        saved = jar.fixative;
        // Exactly empty (a blank stays), or "null" in any case, which the save writes for none.
        none = saved.isEmpty() || saved.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0;
        break;
    case Attribute::containerAnatomic:
        saved = jar.containerAnatomicSite;
        none = saved.isEmpty() || saved.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0;
        break;
    case Attribute::other:
        render();
        co_return;
    }
    const QList<RadioPopUpOption> list = optionsFor(m_attribute);
    // The saved text wins even when the list does not offer it. With options Red and Brown, a
    // saved "null" starts as Red, while a saved "Tan" stays Tan.
    const QString start = !list.isEmpty() && none ? list.first().key : saved;
    // The load can end while the picker is open or after a choice was made. An open picker gets
    // the start parked until it closes, and a value the user has chosen is never overwritten.
    if (m_picking)
        m_pendingStart = start;
    else if (!m_chosen) {
        m_value = start;
        send(m_value, false);
    }
    render();
}

// Posts one attribute and leaves the event's other fields unset. The edited flag is set for a
// user's choice and left alone for a start value, so opening a jar does not mark it as edited.
void RadioPopUpForCaseType::send(const QString& value, bool edited)
{
    GrossingAreaBloc* f = form();
    if (!f)
        return;
    GrossAreaDataEvent event;
    switch (m_attribute) {
    case Attribute::color:
        event.color = value;
        break;
    case Attribute::fixative:
        event.fixative = value;
        break;
    case Attribute::containerAnatomic:
        event.containerAnatomic = value;
        break;
    case Attribute::clarity:
        event.clarity = value;
        break;
    case Attribute::cores:
        event.cores = value;
        break;
    case Attribute::other:
        return;
    }
    if (edited)
        event.isGrossingAreaEdited = true;
    f->grossAreaData(event);
}

void RadioPopUpForCaseType::render()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const bool site = state && state->siteNotSubmitted;
    const bool red = state && state->mandetKeys.contains(m_setting.key.toLower());
    // The card shows a shortened text, and the whole value is kept in the "value" property. The
    // text gets the card's width less 16, but at least 40: a card 120 wide leaves 104, and one not
    // yet laid out at 30 still gets 40.
    m_card->setText(fontMetrics().elidedText(m_value, Qt::ElideRight, qMax(40, m_card->width() - 16)));
    m_card->setProperty("value", m_value);
    m_card->setEnabled(!site);
    // Every state change of the form comes through here, so the style sheet is set again only when
    // the red or the grey look changes.
    if (m_look == std::pair(red, site))
        return;
    m_look = std::pair(red, site);
    m_card->setStyleSheet(
        QStringLiteral("QToolButton { text-align: left; padding: 0 8px; border-radius: 8px; "
                       "border: 1px solid %1; background: %2; color: %3; }")
            .arg(red ? QStringLiteral("#E15353") : QStringLiteral("#9E9E9E"),
                 site ? QStringLiteral("#EEEEEE") : QStringLiteral("white"),
                 site ? QStringLiteral("#9E9E9E") : QStringLiteral("black")));
}

// Opens the picker for the attribute and takes its result when the dialog finishes. While it is
// open m_picking blocks a second picker and makes a late load park its start value, so m_before
// stays a true record of what was there at the tap.
void RadioPopUpForCaseType::tapped()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (m_picking || (state && state->siteNotSubmitted))
        return;
    const QList<RadioPopUpOption> list = optionsFor(m_attribute);
    // Cores always opens (an empty list leads to its number pad); the others need options.
    if (list.isEmpty() && m_attribute != Attribute::cores)
        return;
    m_before = m_value;
    // The source holds its own copy of the list, so a load that ends while the picker is open does
    // not change the options on offer.
    RadioOptionSource source = [list]() -> QCoro::Task<std::optional<QList<RadioPopUpOption>>> {
        co_return list;
    };
    KeyedRoute* picker = nullptr;
    if (m_attribute == Attribute::cores)
        picker = new CoresPopUp(window(), m_setting.heading, source, m_value,
                                &CorvaLog::current().get<GrossingAreaBloc>());
    else
        picker = new RadioPopup(window(), m_setting.heading, source, m_value);
    m_picking = true;
    QPointer<RadioPopUpForCaseType> self(this);
    connect(picker, &QDialog::finished, this, [self, picker] {
        if (!self)
            return;
        self->m_picking = false;
        const QVariant result = picker->value();
        // A picker closed without a value, or with an empty one, leaves the field as it was; an
        // option field cannot be cleared this way.
        if (result.isValid() && !result.toString().isEmpty())
            self->m_value = result.toString();
        // Picking the value that was already there is no edit. Then a start parked by the load
        // applies: if the card was empty at the tap and the load brought "Formalin", closing
        // without a choice shows "Formalin" and sends it without the edited flag. After a real
        // choice the parked start is dropped.
        if (self->m_value != self->m_before) {
            self->m_chosen = true;
            self->send(self->m_value, true);
        } else if (self->m_pendingStart) {
            self->m_value = *self->m_pendingStart;
            self->send(self->m_value, false);
        }
        self->m_pendingStart.reset();
        self->render();
    });
    picker->showRoute();
}

// Joins the saved lengths with commas and skips the empty ones, so positions are not kept:
// attribute 2 "1.2", 3 empty and 5 "0.8" give "1.2,0.8". Attributes 1 and 4 are left out; the
// cores and color fields start from those.
QString ProstateLengthWidget::startText(const SpecimenInfoModel& jar)
{
    QStringList parts;
    for (int n : {2, 3, 5, 6, 7})
        if (!jar.grossAttr(n).isEmpty())
            parts << jar.grossAttr(n);
    return parts.join(QLatin1Char(','));
}

// Strips commas and points from both ends and leaves those inside: ",1.2,3." becomes "1.2,3". The
// expression is static, so it is compiled once.
QString ProstateLengthWidget::shownText(const QString& edited)
{
    static const QRegularExpression ends(QStringLiteral("^[,.]+|[,.]+$"));
    return QString(edited).remove(ends);
}

ProstateLengthWidget::ProstateLengthWidget(FormFieldSetting setting, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting))
{
    setObjectName(QStringLiteral("prostateLength_") + m_setting.key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_heading = new QLabel(this);
    m_heading->setTextFormat(Qt::RichText);
    column->addWidget(m_heading);
    m_field = new QToolButton(this);
    m_field->setObjectName(QStringLiteral("prostateLengthField"));
    m_field->setFixedHeight(50);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_field);
    connect(m_field, &QToolButton::clicked, this, &ProstateLengthWidget::tapped);
    if (GrossingAreaBloc* f = form())
        connect(f, &GrossingAreaBloc::stateChanged, this, &ProstateLengthWidget::render);
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded()) {
        m_text = startText(open->specimenInfo);
        if (GrossingAreaBloc* f = form()) {
            // The form's state gets the saved lengths right away, without the edited flag;
            // render's check for a missing mandatory value reads the state and not m_text.
            GrossAreaDataEvent start;
            start.proStateTextControllersLength = m_text;
            f->grossAreaData(start);
        }
    }
    render();
}

void ProstateLengthWidget::render()
{
    const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded();
    const QString unit = open ? open->specimenInfo.grossAttrDimension : QString();
    m_heading->setText(Utils::headdingWithAsterisk(
        m_setting.heading + QStringLiteral(" (") + unit + QStringLiteral(")"), m_setting.mandatory));
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const bool site = state && state->siteNotSubmitted;
    // Red needs both an empty value in the state and the key among the missing mandatory ones, so
    // entering a length clears the border even while the key is still listed.
    const bool red = state && state->proStateTextControllersLength.value_or(QString()).isEmpty() &&
                     state->mandetKeys.contains(m_setting.key.toLower());
    m_field->setText(m_text);
    m_field->setEnabled(!site);
    m_field->setStyleSheet(
        QStringLiteral("QToolButton { text-align: left; padding: 0 8px; border-radius: 8px; "
                       "border: 0.8px solid %1; background: %2; color: %3; font-weight: 600; }")
            .arg(red ? QStringLiteral("#E15353") : QStringLiteral("#9E9E9E"),
                 site ? QStringLiteral("#EEEEEE") : QStringLiteral("white"),
                 site ? QStringLiteral("#9E9E9E") : QStringLiteral("black")));
}

void ProstateLengthWidget::tapped()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (state && state->siteNotSubmitted)
        return;
    QPointer<ProstateLengthWidget> self(this);
    LengthNumpadPopup::showInDialog(window(), m_text, [self](const QString& edited) {
        if (!self)
            return;
        // The field shows the trimmed text, while the state receives the text just as the pad gave
        // it.
        self->m_text = shownText(edited);
        if (GrossingAreaBloc* f = form()) {
            GrossAreaDataEvent edit;
            edit.proStateTextControllersLength = edited;
            edit.isGrossingAreaEdited = true;
            f->grossAreaData(edit);
        }
        self->render();
    });
}

// Builds the counter and the empty row area, then takes count, dimensions and flags from the jar
// and posts them as the form's start. The rows are not made here: render builds them from the
// state's lists, so the start values have to be posted before it runs.
FragmentCounterWidget::FragmentCounterWidget(FormFieldSetting setting, QScrollArea* formScroll,
                                             QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting)), m_formScroll(formScroll)
{
    setObjectName(QStringLiteral("fragmentCounter_") + m_setting.key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(m_setting.heading, this));
    auto* counter = new QHBoxLayout;
    counter->setSpacing(0);
    auto button = [this, counter](const QString& name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setFixedHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        counter->addWidget(b, 1);
        return b;
    };
    m_minus = button(QStringLiteral("fragmentMinus"), QStringLiteral("−"));
    m_countButton = button(QStringLiteral("fragmentCount"), QString());
    m_plus = button(QStringLiteral("fragmentPlus"), QStringLiteral("+"));
    column->addLayout(counter);
    m_dimensions = new QLabel(this);
    m_dimensions->setTextFormat(Qt::RichText);
    column->addWidget(m_dimensions);
    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("fragmentRows"));
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    m_rows->layout()->setSpacing(16);
    column->addWidget(m_rows);
    connect(m_plus, &QToolButton::clicked, this, &FragmentCounterWidget::plus);
    connect(m_minus, &QToolButton::clicked, this, &FragmentCounterWidget::minus);
    connect(m_countButton, &QToolButton::clicked, this, &FragmentCounterWidget::onClickOfAddBulkFragments);
    // The screen's check raises the highlight through this stream. It forces the rows to be drawn
    // again even when their content is unchanged; the first red row then takes it down.
    connect(&StreamManager::instance(), &StreamManager::valueChanged, this, [this](bool highlight) {
        m_highlight = highlight;
        render();
    });

    GrossingAreaBloc* f = form();
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded(); open && f) {
        m_shortToLong = open->shorttoLongDimensionsFormat;
        // Range mode shows a single row "L to L" in place of length, breadth and height. It needs
        // the short-to-long format, a loaded form and the "gi histology_plus" case type, and it is
        // fixed here; the later read of the stored format does not change it.
        m_range = open->shorttoLongDimensionsFormat && f->loadedState() &&
                  open->caseInformation.caseType.toLower() == QStringLiteral("gi histology_plus");
        const QString key = QString::number(open->caseInformation.labAccountId) +
                            QStringLiteral("_Grossing.ShorttoLongDimensionsFormat");
        // Deferred to the event loop, so the read starts after the constructor has finished and
        // its result works on a complete widget.
        QTimer::singleShot(0, this, [this, key] {
            detach(readShortToLongFormat(key), QStringLiteral("Error reading the dimensions format: "));
        });
        const QString unit = open->specimenInfo.grossAttrDimension;
        m_unit = unit == QStringLiteral("null") ? QString() : unit;
        FragmentRules::Start start = FragmentRules::fromJar(open->specimenInfo, m_range);
        m_count = start.count;
        m_multiple = start.multiple;
        m_multipleText = start.multipleText;
        GrossAreaDataEvent event;
        // "Multiple" keeps the first fragment's dimensions alone, before the description sees them.
        if (m_multiple)
            FragmentRules::emptyBeyond(1, start.lengths, start.breadths, start.heights);
        event.textControllersLength = start.lengths;
        event.textControllersBreadth = start.breadths;
        event.textControllersHeight = start.heights;
        event.fragmentCount = start.fragmentCount();
        f->grossAreaData(event);
    }
    // Connected after the start values went out; the call below draws them.
    if (f)
        connect(f, &GrossingAreaBloc::stateChanged, this, &FragmentCounterWidget::render);
    render();
}

// From "Multiple", plus goes back to a count of 1 rather than adding to the old number. Otherwise
// it adds one up to the maximum. The lists are not touched: the new row shows what they hold at
// its index, or hints when they end before it.
void FragmentCounterWidget::plus()
{
    if (m_multiple) {
        m_multiple = false;
        m_count = 1;
    } else if (m_count < FragmentRules::kMaxFragments) {
        ++m_count;
    }
    GrossAreaDataEvent event;
    event.fragmentCount = QString::number(m_count);
    event.isGrossingAreaEdited = true;
    if (GrossingAreaBloc* f = form())
        f->grossAreaData(event);
    render();
}

void FragmentCounterWidget::minus()
{
    GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    // Read before anything is posted, since the rule for how many fragments to keep works from the
    // count as it was before this tap.
    const std::optional<QString> previous = state ? state->fragmentCount : std::nullopt;
    const bool wasMultiple = m_multiple;
    if (m_multiple) {
        m_multiple = false;
        m_count = 1;
    } else if (m_count > 1) {
        --m_count;
    }
    if (!f)
        return;
    // The fragments go first: the count's change redraws the description from the lists.
    f->emptyFragmentsBeyond(FragmentRules::keepAfterMinus(previous, wasMultiple || m_multiple, m_range));
    GrossAreaDataEvent event;
    event.fragmentCount = QString::number(m_count);
    event.isGrossingAreaEdited = true;
    f->grossAreaData(event);
    render();
}

// Draws the counter and, when needed, the rows. It runs on every state change, so the costly parts
// are guarded: the buttons' styles by m_styledSite and the rows by the text kept in m_rowsShown.
void FragmentCounterWidget::render()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    const bool site = state && state->siteNotSubmitted;
    m_countButton->setText(m_multiple ? (m_multipleText.isEmpty() ? QStringLiteral("Multiple")
                                                                  : Utils::buttonText(m_multipleText))
                                      : QString::number(m_count));
    // Minus is off at 1 and for "Multiple", which has no number to lower. Plus stays on for
    // "Multiple", as it is the way back to a number.
    m_minus->setEnabled(m_count != 1 && !m_multiple && !site);
    m_plus->setEnabled(m_count != FragmentRules::kMaxFragments && !site);
    m_countButton->setEnabled(!site);
    const QString grey = site ? QStringLiteral("#EEEEEE") : QStringLiteral("white");
    // Styled again only when the site switch changes: every edit of the form renders this.
    if (m_styledSite != site) {
        m_styledSite = site;
        for (QToolButton* b : {m_minus, m_plus})
            b->setStyleSheet(
                QStringLiteral("QToolButton { background: %1; border: 1px solid #9E9E9E; font-size: 18px; }")
                    .arg(grey));
        m_countButton->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: 1px solid #9E9E9E; font-weight: bold; }")
                .arg(site ? QStringLiteral("#EEEEEE") : QStringLiteral("#BFD5E7")));
    }
    m_dimensions->setText(Utils::headdingWithAsterisk(m_unit.isEmpty() ? QStringLiteral("Dimensions")
                                                                       : QStringLiteral("Dimensions(") +
                                                                             m_unit + QStringLiteral(")"),
                                                      m_setting.mandatory));

    // Rows follow the state's lists, so an emptying through the state shows at once. They are
    // built again when what they show changed or a highlight is asked for, not on every edit of
    // the form (a verified cassette is one).
    const bool hasRows = state && m_count <= FragmentRules::kMaxFragments;
    const QStringList lengths =
        hasRows ? state->textControllersLength.value_or(QStringList()) : QStringList();
    const QStringList breadths =
        hasRows ? state->textControllersBreadth.value_or(QStringList()) : QStringList();
    const QStringList heights =
        hasRows ? state->textControllersHeight.value_or(QStringList()) : QStringList();
    const bool mandatoryMissing = hasRows && state->mandetKeys.contains(m_setting.key.toLower());
    // A range and "Multiple" have one row whatever the count says; otherwise there is a row for
    // each fragment, and at least one.
    const int shown = m_range || m_multiple ? 1 : qMax(1, m_count);
    // A fingerprint of all that the rows show. Values are joined with one control character and
    // the parts with another, so "1" followed by an empty value differs from an empty value
    // followed by "1". Only the shown part of each list counts: with two rows, a change to the
    // third fragment rebuilds nothing. Anything new that a row displays has to be added here, or
    // the row will go stale.
    const QString rowsShown = hasRows ? QStringList{QString::number(shown),
                                                    QString::number(int(site)),
                                                    QString::number(int(m_range)),
                                                    QString::number(int(m_shortToLong)),
                                                    QString::number(int(mandatoryMissing)),
                                                    lengths.mid(0, shown).join(QChar(0x1f)),
                                                    breadths.mid(0, shown).join(QChar(0x1f)),
                                                    heights.mid(0, shown).join(QChar(0x1f))}
                                            .join(QChar(0x1e))
                                      : QString();
    // A highlight gets past this check, so the rows are built even when nothing in them changed.
    // If no row turns out red the flag stays up, and the rows are built on each render until one
    // is red or the stream clears it.
    if (!m_highlight && m_rowsShown == rowsShown)
        return;
    m_rowsShown = rowsShown;
    QLayout* rows = m_rows->layout();
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // Pointers to a row or a box must not be kept across a render.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!hasRows)
        return;
    // Every row of this drawing sees the highlight as it was asked; the first red row ends it.
    const bool highlight = m_highlight;
    for (int i = 0; i < shown; ++i) {
        auto at = [i](const QStringList& list) { return i < list.size() ? list.at(i) : QString(); };
        const QStringList values{at(lengths), at(breadths), at(heights)};
        // A row is red when the key is missing and all three of its values are empty; one filled
        // value is enough to clear it.
        const bool red = mandatoryMissing && values.join(QString()).isEmpty();
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("fragmentRow_%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // In range mode the second "L" box is still field 1, so the range's upper end is kept in
        // the breadths list. A range of 1 to 3 is length "1" and breadth "3".
        const QStringList hints =
            m_range ? QStringList{QStringLiteral("L"), QStringLiteral("L")}
                    : QStringList{QStringLiteral("L"), QStringLiteral("B"), QStringLiteral("H")};
        for (int field = 0; field < hints.size(); ++field) {
            if (field > 0) {
                auto* sep = new QLabel(m_range ? QStringLiteral("to") : QStringLiteral("×"), row);
                sep->setStyleSheet(QStringLiteral("color: #9E9E9E; font-weight: 600;"));
                line->addWidget(sep);
            }
            // An empty value shows its hint letter in grey. The "value" property keeps the real
            // text, so an empty box can be told from one that holds text.
            auto* box = new QLabel(values.at(field).isEmpty() ? hints.at(field) : values.at(field), row);
            box->setObjectName(QStringLiteral("fragmentBox_%1").arg(field));
            box->setProperty("value", values.at(field));
            box->setAlignment(Qt::AlignCenter);
            box->setFixedHeight(field < 2 && m_shortToLong ? 36 : 40);
            box->setStyleSheet(
                QStringLiteral("QLabel { background: %1; border: 0.95px solid %2; border-radius: 8px; "
                               "font-weight: 600; color: %3; }")
                    .arg(grey, red ? QStringLiteral("#E15353") : QStringLiteral("#9E9E9E"),
                         values.at(field).isEmpty() || site ? QStringLiteral("#9E9E9E")
                                                            : QStringLiteral("black")));
            // The boxes are plain labels without a click signal. The event filter reads these two
            // properties to know which fragment and dimension was tapped.
            box->setProperty("fragment", i);
            box->setProperty("field", field);
            box->installEventFilter(this);
            line->addWidget(box, 1);
        }
        row->setProperty("red", red);
        // The screen's check asked for the highlight: once the red rows are drawn it goes off.
        if (red && highlight) {
            // The fourth row red with this field the only one missing: the form shows its end.
            if (i == 3 && state->mandetKeys.size() == 1)
                scrollFormToEnd();
            // Published off once, by the first red row.
            if (std::exchange(m_highlight, false))
                QTimer::singleShot(0, &StreamManager::instance(),
                                   [] { StreamManager::instance().updateValue(false); });
        }
        rows->addWidget(row);
    }
}

// Slides the form to its end over one second. The animation is a child of the scroll bar, so it
// goes with the bar if the form closes meanwhile, and otherwise deletes itself when it stops. No
// start value is set, so it begins from where the bar stands.
void FragmentCounterWidget::scrollFormToEnd()
{
    if (!m_formScroll)
        return;
    QScrollBar* bar = m_formScroll->verticalScrollBar();
    auto* slide = new QPropertyAnimation(bar, "value", bar);
    slide->setDuration(1000);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    // After the frame: the rows just drawn count in the form's height.
    QTimer::singleShot(0, slide, [slide, bar] {
        slide->setEndValue(bar->maximum());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // The form may have grown while it slid: it ends at the end.
    connect(slide, &QPropertyAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
}

// Opens the pad for the tapped box, told by its "fragment" property. The release is consumed even
// when the site is not submitted and no pad opens; events of other objects go on to the base
// class.
bool FragmentCounterWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("fragment").isValid()) {
        const GrossingAreaBloc* f = form();
        const auto state = f ? f->loadedState() : std::nullopt;
        if (state && !state->siteNotSubmitted)
            launchNumPad(watched->property("fragment").toInt(), watched->property("field").toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Lets the user type the count or choose "Multiple". The pad opens with the current entry, and its
// result comes back through countEntered if this widget still exists.
void FragmentCounterWidget::onClickOfAddBulkFragments()
{
    NumberPadArgs args;
    args.valueType = SingleNumPadType::fragmentNumPad;
    args.title = QStringLiteral("Fragments");
    args.value = m_multiple ? m_multipleText : QString::number(m_count);
    args.onValueSubmit = [self = QPointer<FragmentCounterWidget>(this)](const QString& text) {
        if (self)
            self->countEntered(text);
    };
    NumberPadPopup::showInDialog(window(), args);
}

// Takes the pad's text: "multiple" in any case, or a whole number up to the maximum. " 4 " is
// trimmed and gives 4. Other text changes nothing, and a number above the maximum leaves the count
// alone and brings up the message after the redraw.
void FragmentCounterWidget::countEntered(const QString& text)
{
    GrossingAreaBloc* f = form();
    if (!f)
        return;
    const int oldCount = m_count;
    const bool oldMultiple = m_multiple;
    bool whole = false;
    const int v = text.trimmed().toInt(&whole);
    if (text.trimmed().toLower() == QStringLiteral("multiple")) {
        m_multiple = true;
        m_multipleText = QStringLiteral("Multiple");
        // Emptied before the count is posted, so the description is not redrawn with the
        // dimensions of fragments that no longer count.
        f->emptyFragmentsBeyond(1);
        f->grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .fragmentCount = m_multipleText});
        // False then true makes the description editor take the new dimensions.
        f->grossAreaData(GrossAreaDataEvent{.loadGrossDescription = false});
        // Read again after the emptying, so the lists sent back are those with just the first
        // fragment left.
        const auto state = f->loadedState();
        GrossAreaDataEvent lists;
        lists.isGrossingAreaEdited = true;
        lists.loadGrossDescription = true;
        lists.textControllersLength = state->textControllersLength;
        lists.textControllersBreadth = state->textControllersBreadth;
        lists.textControllersHeight = state->textControllersHeight;
        f->grossAreaData(lists);
    } else if (whole && v <= FragmentRules::kMaxFragments) {
        m_multiple = false;
        m_count = v;
        // Entering the count that is already there is no edit and empties nothing. Leaving
        // "Multiple" is a change even when the number matches the old one.
        if (m_count != oldCount || m_multiple != oldMultiple) {
            // A range keeps its dimensions in the first fragment alone, so just that one is kept
            // whatever the count. Otherwise going from 5 to 3 empties the fourth and fifth.
            f->emptyFragmentsBeyond(m_range ? 1 : m_count);
            f->grossAreaData(
                GrossAreaDataEvent{.isGrossingAreaEdited = true, .fragmentCount = QString::number(m_count)});
        }
    }
    render();
    if (whole && v > FragmentRules::kMaxFragments)
        Utils::showSnackBar(QStringLiteral("Fragment count should be less than or equal to 10."));
}

// Opens the dimensions pad on the tapped fragment and field, where field 0 is the length, 1 the
// breadth and 2 the height. The lists come from the form's state, the same source the rows are
// drawn from. Moving between fragments is hidden for "Multiple" and for a range, since both have
// one row.
void FragmentCounterWidget::launchNumPad(int fragment, int field)
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!state)
        return;
    NumberPadArgs args;
    args.padType = NumPadType::multipleNumPad;
    args.lengths = state->textControllersLength.value_or(QStringList());
    args.breadths = state->textControllersBreadth.value_or(QStringList());
    args.heights = state->textControllersHeight.value_or(QStringList());
    args.initialFragmentIndex = fragment;
    args.unitText = m_unit;
    args.focusedDimension = field;
    args.hideFragmentNavigation = m_multiple || m_range;
    args.isLengthRange = m_range;
    args.grossingForm = &CorvaLog::current().get<GrossingAreaBloc>();
    args.onDimensionsSubmit =
        [self = QPointer<FragmentCounterWidget>(this)](const QStringList& l, const QStringList& b,
                                                       const QStringList& h, int count) {
            if (self)
                self->dimensionsEntered(l, b, h, count);
        };
    NumberPadPopup::showInDialog(window(), args);
}

// Merges the pad's lists into the state's and posts lists and count together as one edit. It works
// on copies, so the state changes only through the event.
void FragmentCounterWidget::dimensionsEntered(const QStringList& l, const QStringList& b,
                                              const QStringList& h, int count)
{
    GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!state)
        return;
    QStringList lengths = state->textControllersLength.value_or(QStringList());
    QStringList breadths = state->textControllersBreadth.value_or(QStringList());
    QStringList heights = state->textControllersHeight.value_or(QStringList());
    // Reading past the end gives an empty text, so lists of different lengths can be compared.
    // Writing past the end fills up first: setting index 2 in a list of one appends two empty
    // entries and then sets the third.
    auto at = [](const QStringList& list, int i) { return i < list.size() ? list.at(i) : QString(); };
    auto put = [](QStringList& list, int i, const QString& value) {
        while (list.size() <= i)
            list.append(QString());
        list[i] = value;
    };
    bool allFilled = true;
    for (int i = 0; i < count; ++i) {
        // A fragment that was not changed keeps its stored text as it is. When one of its three
        // values differs, all three are written in canonical form.
        if (at(l, i) != at(lengths, i) || at(b, i) != at(breadths, i) || at(h, i) != at(heights, i)) {
            put(lengths, i, FragmentRules::canonical(at(l, i)));
            put(breadths, i, FragmentRules::canonical(at(b, i)));
            put(heights, i, FragmentRules::canonical(at(h, i)));
        }
        // The merged values are tested, and a fragment counts as filled with any one of its
        // dimensions. That matches the red rule in render, so the mandatory key is removed just
        // when no row up to the count would be red.
        allFilled = allFilled && !QString(at(lengths, i) + at(breadths, i) + at(heights, i)).isEmpty();
    }
    if (allFilled)
        Utils::removeMandetKey(f, m_setting.key);
    // For "Multiple" the number from the pad is not taken over, and the word is what goes to the
    // state below.
    if (!m_multiple)
        m_count = count;
    f->grossAreaData(GrossAreaDataEvent{.loadGrossDescription = false});
    GrossAreaDataEvent event;
    event.isGrossingAreaEdited = true;
    event.loadGrossDescription = true;
    event.textControllersLength = lengths;
    event.textControllersBreadth = breadths;
    event.textControllersHeight = heights;
    event.fragmentCount = m_multiple ? QStringLiteral("Multiple") : QString::number(m_count);
    f->grossAreaData(event);
    render();
}

// Reads the stored dimensions format and redraws with it. The key is taken by value so that it
// lives in the coroutine's frame across the wait. If the read fails or finds nothing, the value
// taken from the open jar's state stands.
QCoro::Task<> FragmentCounterWidget::readShortToLongFormat(QString key)
{
    const QPointer<FragmentCounterWidget> self(this);
    std::optional<QString> attribute;
    try {
        attribute = co_await SessionManager::instance().getOrganizationAttributesData(key);
    } catch (...) {
        co_return; // the start values stay
    }
    if (!self || !attribute || attribute->isEmpty())
        co_return;
    // The stored text can be a bare true or false, while the parser expects an array or object at
    // the top, so it is wrapped: true becomes [true]. Text that does not parse, or a first element
    // that is not a boolean, reads as false.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + attribute->toUtf8() + "]");
    m_shortToLong = doc.isArray() && doc.array().first().toBool(false);
    render();
    GrossingAreaBloc* f = form();
    // Only a format that reads true empties the heights, and that is no edit of the jar.
    if (!m_range || !m_shortToLong || !f || !f->loadedState())
        co_return;
    f->emptyFragmentsBeyond(1);
    // Taken after the emptying, so the lengths and breadths sent on hold the first fragment alone;
    // the heights are replaced by a full list of empty entries, as a range has none.
    const auto state = f->loadedState();
    f->grossAreaData(GrossAreaDataEvent{.loadGrossDescription = false});
    GrossAreaDataEvent lists;
    lists.loadGrossDescription = true;
    lists.textControllersLength = state->textControllersLength;
    lists.textControllersBreadth = state->textControllersBreadth;
    lists.textControllersHeight = QStringList(FragmentRules::kMaxFragments, QString());
    f->grossAreaData(lists);
}

#include "moc_GrossingFormFields.cpp"
