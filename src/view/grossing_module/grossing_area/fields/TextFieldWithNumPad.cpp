/*
 * Shows one jar value in a box and sends what the user enters on the number pad back to the form.
 * The start value is read once from the grossing screen's loaded state; after that m_value is the
 * field's own copy, and each state change of the form only redraws it. A tap opens the pad, whose
 * answer goes to accepted(), which sends a volume at once but may put a pieces count through
 * confirmPieces() first. Both routes send the value to GrossingAreaBloc and then clear the field's
 * mandatory key.
 */
#include "view/grossing_module/grossing_area/fields/TextFieldWithNumPad.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/DisplayHelpers.h"
#include "utils/ScreenInterface.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing_area/bloc/CassetteListRules.h"
#include "view/grossing_module/grossing_area/bloc/FragmentRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/widgets/NumberPadPopup.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

GrossingAreaBloc* form()
{
    return &CorvaLog::current().get<GrossingAreaBloc>();
}

// Kept in lower case because they are compared with headings that have already been lower-cased.
const QString kVolume = QStringLiteral("volume (ml)");
const QString kPieces = QStringLiteral("pieces");
const QString kCores = QStringLiteral("cores");

} // namespace

// An unknown heading gives an empty value, and so does a saved text "null" in any letter case.
QString TextFieldWithNumPad::startValue(const QString& heading, const SpecimenInfoModel& jar)
{
    const QString h = heading.toLower();
    // The volume of a cytology jar is saved in grossattr5.
    const QString value = h == kCores    ? jar.cores
                          : h == kVolume ? jar.grossAttr(5)
                          : h == kPieces ? jar.pieces
                                         : QString();
    return value.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0 ? QString() : value;
}

// Only an entry with a decimal point is put into canonical form; "12" comes back exactly as typed.
QString TextFieldWithNumPad::shownValue(const QString& entered)
{
    return entered.contains(QLatin1Char('.')) ? FragmentRules::canonical(entered) : entered;
}

// m_heading is built from m_setting, not from the moved-from parameter, so m_setting must stay
// declared before m_heading in the class.
TextFieldWithNumPad::TextFieldWithNumPad(FormFieldSetting setting, int layoutNumber, QWidget* parent)
    : QWidget(parent), m_setting(std::move(setting)), m_heading(m_setting.heading.toLower()),
      m_layoutNumber(layoutNumber)
{
    setObjectName(QStringLiteral("numPadField_") + m_setting.key);
    // Alone in its place (layout number 1) the field takes 48 % of the width.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    outer->addLayout(column, 48);
    if (m_layoutNumber == 1)
        outer->addStretch(52);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::RichText);
    m_title->setText(Utils::headdingWithAsterisk(m_setting.heading, m_setting.mandatory));
    column->addWidget(m_title);
    m_box = new QToolButton(this);
    m_box->setObjectName(QStringLiteral("numPadFieldBox"));
    m_box->setMinimumSize(80, 40);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_box);
    connect(m_box, &QToolButton::clicked, this, &TextFieldWithNumPad::tapped);
    if (m_heading == kCores)
        qWarning().noquote() << "Grossing form: the number-pad field" << m_setting.key
                             << "(Cores) is shown but never saved";
    if (const GrossingLoaded* open = CorvaLog::current().get<GrossingBloc>().loaded())
        m_value = startValue(m_heading, open->specimenInfo);
    if (GrossingAreaBloc* f = form())
        connect(f, &GrossingAreaBloc::stateChanged, this, &TextFieldWithNumPad::render);
    // The connection only reports later changes, so the first look is drawn here.
    render();
}

// Runs on every state change of the form. Without a loaded state the field hides and keeps its
// last look; m_value is never changed here.
void TextFieldWithNumPad::render()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    // A field without its parent yet must not be shown: it would open as a window of its own.
    if (parentWidget())
        setVisible(state.has_value());
    if (!state)
        return;
    const bool site = state->siteNotSubmitted;
    m_box->setEnabled(!site);
    // The 16 pixels are the style sheet's 8 of padding on each side: a box 200 wide leaves 184 for
    // the text.
    m_box->setText(m_box->fontMetrics().elidedText(m_value, Qt::ElideRight, qMax(60, m_box->width() - 16)));
    // The button's text may be cut short, so the whole value is kept in this property and in the
    // tooltip.
    m_box->setProperty("value", m_value);
    m_box->setToolTip(Utils::plainToolTip(m_value));
    const Utils::Argb border = Utils::mandatBorderColour(state->mandetKeys, m_setting.key);
    m_box->setProperty("mandatoryMissing", border == Utils::kMandatoryRed);
    m_box->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 8px; font-size: 16px; font-weight: 500; padding: 8px; "
                       "text-align: %4; }")
            .arg(site ? ThemeColor::fieldDisabled : QStringLiteral("white"),
                 site ? ThemeColor::grey : QStringLiteral("black"), QColor::fromRgba(border).name(),
                 m_layoutNumber == 1 ? QStringLiteral("left") : QStringLiteral("center")));
}

void TextFieldWithNumPad::tapped()
{
    const GrossingAreaBloc* f = form();
    const auto state = f ? f->loadedState() : std::nullopt;
    if (!state || state->siteNotSubmitted)
        return;
    NumberPadArgs args;
    args.title = m_setting.heading;
    args.value = m_value;
    // Pieces use the cores pad; every other heading, cores included, gets the volume pad.
    args.valueType = m_heading == kPieces ? SingleNumPadType::coresNumPad : SingleNumPadType::volumeNumPad;
    // The guarded pointer makes a late answer from the pad do nothing once the field is gone.
    args.onValueSubmit = [self = QPointer<TextFieldWithNumPad>(this)](const QString& text) {
        if (self)
            self->accepted(text);
    };
    NumberPadPopup::showInDialog(window(), args);
}

void TextFieldWithNumPad::accepted(const QString& text)
{
    GrossingAreaBloc* f = form();
    if (!f)
        return;
    if (m_heading == kPieces) {
        const auto state = f->loadedState();
        const QList<OrganizationCommentsModel> templates =
            state ? state->caseCommentsTemplateModel.value_or(QList<OrganizationCommentsModel>())
                  : QList<OrganizationCommentsModel>();
        // The question is asked only if the templates mention the pieces for the current material;
        // otherwise the count is sent straight away.
        if (state && !templates.isEmpty() &&
            CassetteListRules::templatesMentionPiecesInJar(state->materialInfo, templates)) {
            // The pad closes first.
            QTimer::singleShot(200, this, [this, text] {
                // The field is the timer's context, so nothing runs if it is destroyed during the
                // 200 ms.
                detach(confirmPieces(text), QStringLiteral("Error in the pieces confirmation: "));
            });
            // m_value is still the old count here and changes only after a Yes.
            return;
        }
        sendPieces(text);
    } else {
        m_value = shownValue(text);
        if (m_heading == kVolume) {
            f->grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .volume = m_value});
            Utils::removeMandetKey(f, m_setting.key);
        }
    }
    render();
}

// m_value is set before the event goes out, so a render set off by the form's state change already
// shows the new count.
void TextFieldWithNumPad::sendPieces(const QString& text)
{
    GrossingAreaBloc* f = form();
    if (!f)
        return;
    m_value = text;
    GrossAreaDataEvent event;
    event.isGrossingAreaEdited = true;
    event.pieces = m_value;
    f->grossAreaData(event);
    Utils::removeMandetKey(f, m_setting.key);
}

// The text is taken by value because the coroutine outlives the caller's string while it waits for
// the answer.
QCoro::Task<> TextFieldWithNumPad::confirmPieces(QString text)
{
    PopupRequest ask;
    ask.popupType = CommonPopupType::confirm;
    ask.width = 500;
    ask.message = QStringLiteral("The cassette comment will be modified. Are you sure you want to proceed?");
    ask.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes")},
                   PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey}};
    // The field can be destroyed while the popup is open, so no member may be touched after the
    // wait until this pointer is checked.
    const QPointer<TextFieldWithNumPad> self(this);
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
    if (!self)
        co_return;
    if (answer.is(QStringLiteral("Yes"))) {
        sendPieces(text);
        if (GrossingAreaBloc* f = form(); f && f->loadedState()) {
            // Works on a copy of the list, read after the pieces were sent; the form sees the
            // rewritten comments only through the event below.
            QList<CaseMaterialInfoModel> list = f->loadedState()->materialInfo;
            CassetteListRules::rewriteCommentsForPieces(
                list,
                f->loadedState()->caseCommentsTemplateModel.value_or(QList<OrganizationCommentsModel>()),
                m_value);
            // The rewritten comments travel with the next save; the pieces already marked the edit.
            f->grossAreaData(GrossAreaDataEvent{.materialInfo = list, .loadGrossDescription = false});
        }
    }
    // Reached for either answer: after a No the box shows the earlier count again.
    render();
}

#include "moc_TextFieldWithNumPad.cpp"
