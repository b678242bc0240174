/*
 * Draws the bar of page icons and turns taps on them into page changes. render() alone decides
 * what is seen; it runs on state changes of four blocs and hides the bar unless both the page and
 * the work area are loaded. onTap() changes the page directly when nothing is unsaved, and
 * otherwise leaves it to a popup question whose answer goes to MicrotomyViewService. One index
 * links the picture table, the icons, the badges and navBarIndex.
 */
#include "view/microtomy_module/MicrotomyBottomNav.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/StyleProperty.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/qa_flags/bloc/QABloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

const QString kDarkBlue = QStringLiteral("#003B6F");
const QString kCollapsePicture = QStringLiteral("assets/microtomy/chevron_down.svg");
constexpr int kIconSide = 26;
constexpr int kCollapseSide = 22;

// The first picture of a row is the normal one, the second the selected one. The place of a row is
// its page number, so reordering rows also means changing the numbers 4, 5 and 6 that render()
// uses for the counts.
const char* const kPictures[MicrotomyBottomNav::kPages][2] = {
    {"assets/common/img_edit_grossing.svg", "assets/common/img_edit_grossing_select.svg"},
    {"assets/embedding/jardetails.svg", "assets/embedding/jardetails_select.svg"},
    {"assets/common/case_info_icon.svg", "assets/common/case_info__icon_select.svg"},
    {"assets/common/img_patient_details.svg", "assets/common/img_patient_details_select.svg"},
    {"assets/common/img_qa.svg", "assets/common/img_qa_select.svg"},
    {"assets/common/img_flag.svg", "assets/common/img_flag_select.svg"},
    {"assets/common/img_attachments.svg", "assets/common/img_attachments._select.svg"},
    {"assets/common/img_audit.svg", "assets/common/img_audit_select.svg"},
};

// Both page numbers are those of the moment of the tap and are kept by value while the popup is
// open. `c` is a plain pointer and has to outlive the question.
QCoro::Task<> askBeforePageChange(CorvaLog* c, int index, int currentPage)
{
    PopupRequest request;
    // Leaving the attachments page asks about discarding; every other page asks about saving.
    request.message = currentPage == MicrotomyViewService::kAttachmentsPage
                          ? MicrotomyViewService::kDiscardQuestion
                          : MicrotomyViewService::kPageSaveQuestion;
    request.popupType = CommonPopupType::info;
    request.showCloseIcon = true;
    request.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                       PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(request);
    if (!answer.value)
        co_return; // the close icon leaves everything as it is
    // "No" is passed on as well as "Yes", so the service decides what each means for the page
    // being left; only a popup closed without an answer stops before this.
    co_await MicrotomyViewService::answerPageQuestion(*c, answer.is(QStringLiteral("yes")), index,
                                                      currentPage);
}

} // namespace

// The index is not checked here or in selectedPicture(); it has to be from 0 to kPages - 1.
QString MicrotomyBottomNav::normalPicture(int index)
{
    return QString::fromLatin1(kPictures[index][0]);
}

QString MicrotomyBottomNav::selectedPicture(int index)
{
    return QString::fromLatin1(kPictures[index][1]);
}

void MicrotomyBottomNav::drawIconsAhead()
{
    // A case opens on its first page.
    Utils::svgPixmap(selectedPicture(0), QSize(kIconSide, kIconSide));
    // Only the pictures of the first view are drawn here. The selected picture of a later page,
    // and the normal one of page 0, are drawn when render() first needs them.
    for (int i = 1; i < kPages; ++i)
        Utils::svgPixmap(normalPicture(i), QSize(kIconSide, kIconSide));
    Utils::svgPixmap(kCollapsePicture, QSize(kCollapseSide, kCollapseSide));
}

MicrotomyBottomNav::MicrotomyBottomNav(std::function<void()> toggleBottomNavBar, QWidget* parent)
    : QFrame(parent), m_toggle(std::move(toggleBottomNavBar))
{
    setObjectName(QStringLiteral("microtomyBottomNav"));
    // One sheet for the bar and its page icons: the chosen icon is told apart by a property.
    const QString icon = QStringLiteral("#microtomyBottomNav QToolButton[selected=\"%1\"] { background: %2;"
                                        " border: none; border-bottom-left-radius: 12px;"
                                        " border-bottom-right-radius: 12px; margin-bottom: %3px; }");
    // The two-string arg() fills %1 and %2 together, and the number then goes into %3, the lowest
    // place left. The bottom margins of 4 and 8 leave 42 and 38 of the icon's 46 pixels for the
    // background, so the chosen icon is the shorter one.
    setStyleSheet(QStringLiteral("#microtomyBottomNav { background: %1; }").arg(kDarkBlue) +
                  icon.arg(QStringLiteral("false"), kDarkBlue).arg(4) +
                  icon.arg(QStringLiteral("true"), QStringLiteral("white")).arg(8));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(60);
    for (int i = 0; i < kPages; ++i) {
        auto* icon = new QToolButton(this);
        icon->setObjectName(QStringLiteral("microtomyNav%1").arg(i));
        icon->setFixedSize(50, 46);
        icon->setIconSize(QSize(kIconSide, kIconSide));
        icon->setFocusPolicy(Qt::NoFocus);
        // The page number is captured by value, as the loop variable is gone when the tap comes.
        connect(icon, &QToolButton::clicked, this, [this, i] { onTap(i); });
        m_icons[i] = icon;
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    m_collapse = new QToolButton(this);
    m_collapse->setObjectName(QStringLiteral("microtomyNavCollapse"));
    m_collapse->setFixedSize(36, 30);
    m_collapse->setFocusPolicy(Qt::NoFocus);
    m_collapse->setIcon(QIcon(Utils::svgPixmap(kCollapsePicture, QSize(kCollapseSide, kCollapseSide))));
    m_collapse->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
            .arg(ThemeColor::lightBlue));
    // The callback given to the constructor may be empty, and it runs before the state is read.
    // The event carries the visibility wanted, not a request to flip: a visible bar sends false.
    // Without a loaded page no event is sent.
    connect(m_collapse, &QToolButton::clicked, this, [this] {
        if (m_toggle)
            m_toggle();
        auto& page = CorvaLog::current().get<MicrotomyBloc>();
        if (const MicrotomyLoaded* loaded = page.loaded())
            page.add(microtomy::BottomNavBarToggleEvent{!loaded->isBottomNavBarVisible});
    });
    row->addWidget(m_collapse);

    auto& c = CorvaLog::current();
    // Each of these blocs runs the whole of render(), which fetches the states itself, so the
    // order in which they change does not matter.
    for (BlocBase* bloc : std::initializer_list<BlocBase*>{
             &c.get<MicrotomyBloc>(), &c.get<MicrotomyAreaBloc>(), &c.get<NavbarBloc>(), &c.get<QABloc>()})
        connect(bloc, &BlocBase::stateChanged, this, &MicrotomyBottomNav::render);
    // The blocs may be loaded already and send no signal soon, so the first drawing is done by
    // hand.
    render();
}

MicrotomyBottomNav::~MicrotomyBottomNav() = default;

void MicrotomyBottomNav::render()
{
    auto& c = CorvaLog::current();
    const MicrotomyLoaded* page = c.get<MicrotomyBloc>().loaded();
    const bool areaLoaded = c.get<MicrotomyAreaBloc>().loaded() != nullptr;
    // `page` is tested first, which keeps the last term from reading a null pointer.
    const bool shown = page && areaLoaded && page->isBottomNavBarVisible;
    setVisible(shown);
    // The height is fixed at 0 as well when the bar is hidden, and set back to 50 when it is
    // shown.
    setFixedHeight(shown ? 50 : 0);
    // The icons are left as they were while the bar is hidden; the next render that shows it
    // brings them up to date. Past this line `page` is not null.
    if (!shown)
        return;
    // The pointer is null while the navbar has no loaded state, and all counts then stay 0.
    const auto* counts = std::get_if<NavbarLoaded>(&c.get<NavbarBloc>().state());
    for (int i = 0; i < kPages; ++i) {
        const bool selected = i == page->navBarIndex;
        QToolButton* icon = m_icons[i];
        // Only an icon that was picked or left is polished again.
        if (Utils::setStyleProperty(icon, "selected", selected))
            icon->setIcon(QIcon(Utils::svgPixmap(selected ? selectedPicture(i) : normalPicture(i),
                                                 QSize(kIconSide, kIconSide))));
        // Only pages 4, 5 and 6 have a count, for QA, flags and attachments as in the picture
        // table.
        qint64 count = 0;
        if (counts)
            count = i == 4   ? counts->qaCount
                    : i == 5 ? counts->flagCount
                    : i == 6 ? counts->attachmentCount
                             : 0;
        // A badge is made with its first count: most pages never have one.
        const QString badge = MicrotomyViewRules::badgeText(count);
        if (!m_badges[i] && !badge.isEmpty())
            m_badges[i] = Utils::countBadge(QStringLiteral("microtomyNavBadge%1").arg(i), icon);
        // A badge that exists also gets an empty text, so an old number does not stay when the
        // count no longer gives one.
        if (m_badges[i])
            Utils::setBadgeText(m_badges[i], badge);
    }
}

void MicrotomyBottomNav::onTap(int index)
{
    auto& c = CorvaLog::current();
    const MicrotomyLoaded* page = c.get<MicrotomyBloc>().loaded();
    if (!page || !c.get<MicrotomyAreaBloc>().loaded() || index == page->navBarIndex)
        return; // the open page is inert
    // The number is copied out of the state before the calls below, which may replace the state
    // that `page` points into.
    const int current = page->navBarIndex;
    if (!MicrotomyViewService::unsavedWork(c).any()) {
        MicrotomyViewService::runPageAction(c, index, current);
        return;
    }
    // The tap handler returns at once and the page stays as it is until the question is answered.
    detach(askBeforePageChange(&c, index, current), QStringLiteral("Error in the page question: "));
}

#include "moc_MicrotomyBottomNav.cpp"
