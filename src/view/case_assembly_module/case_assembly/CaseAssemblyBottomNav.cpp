#include "view/case_assembly_module/case_assembly/CaseAssemblyBottomNav.h"

#include "app/CorvaLog.h"
#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/StyleProperty.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

struct NavIcon {
    const char* normal;
    const char* selected;
};
const NavIcon kIcons[8] = {
    {"assets/common/img_edit_grossing.svg", "assets/common/img_edit_grossing_select.svg"},
    {"assets/embedding/jardetails.svg", "assets/embedding/jardetails_select.svg"},
    {"assets/common/case_info_icon.svg", "assets/common/case_info__icon_select.svg"},
    {"assets/common/img_patient_details.svg", "assets/common/img_patient_details_select.svg"},
    {"assets/common/img_qa.svg", "assets/common/img_qa_select.svg"},
    {"assets/common/img_flag.svg", "assets/common/img_flag_select.svg"},
    {"assets/common/img_attachments.svg", "assets/common/img_attachments._select.svg"},
    {"assets/common/img_audit.svg", "assets/common/img_audit_select.svg"},
};

QPixmap navPicture(int index, bool current)
{
    return Utils::svgPixmap(QString::fromLatin1(current ? kIcons[index].selected : kIcons[index].normal),
                            QSize(28, 28));
}

QPixmap collapsePicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/case_assembly/arrow_down.svg"), QSize(26, 26));
}

} // namespace

void CaseAssemblyBottomNav::drawIconsAhead()
{
    for (int i = 0; i < int(std::size(kIcons)); ++i) {
        navPicture(i, false);
        navPicture(i, true);
    }
    collapsePicture();
}

CaseAssemblyBottomNav::CaseAssemblyBottomNav(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("caseAssemblyBottomNav"));
    setAttribute(Qt::WA_StyledBackground);
    // The brand blue behind white icons, as on the other stations' case screens. The icons' two
    // looks live here, once, and follow each icon's "current" property.
    setStyleSheet(QStringLiteral("#caseAssemblyBottomNav { background: %1; }"
                                 "QToolButton[navIcon=\"true\"] { background: transparent; border: none; }"
                                 "QToolButton[navIcon=\"true\"][current=\"true\"] { background: white; "
                                 "border: none; border-bottom-left-radius: 12px; "
                                 "border-bottom-right-radius: 12px; }")
                      .arg(ThemeColor::brandBlue));
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 0, 16, 0);
    row->setSpacing(40);
    for (int i = 0; i < 8; ++i) {
        auto* icon = new QToolButton(this);
        icon->setObjectName(QStringLiteral("caseAssemblyNav%1").arg(i));
        icon->setFocusPolicy(Qt::NoFocus);
        icon->setFixedSize(56, 44);
        icon->setIconSize(QSize(28, 28));
        icon->setProperty("navIcon", true);
        connect(icon, &QToolButton::clicked, this, [this, i] {
            const auto* nav =
                std::get_if<CaseAssemblyLoaded>(&CorvaLog::current().get<CaseAssemblyBloc>().state());
            if (nav && nav->navBarIndex == i)
                return;
            emit pageRequested(i);
        });
        QLabel* badge = Utils::countBadge(QStringLiteral("caseAssemblyNavBadge%1").arg(i), icon);
        row->addWidget(icon);
        m_icons.append(icon);
        m_badges.append(badge);
    }
    row->addStretch(1);
    m_collapse = new QToolButton(this);
    m_collapse->setObjectName(QStringLiteral("caseAssemblyNavCollapse"));
    m_collapse->setFocusPolicy(Qt::NoFocus);
    m_collapse->setIcon(QIcon(collapsePicture()));
    m_collapse->setIconSize(QSize(26, 26));
    m_collapse->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border-radius: 6px; padding: 2px; }")
            .arg(ThemeColor::lightBlue));
    connect(m_collapse, &QToolButton::clicked, this, [] {
        CaseAssemblyBloc& nav = CorvaLog::current().get<CaseAssemblyBloc>();
        const auto* loaded = std::get_if<CaseAssemblyLoaded>(&nav.state());
        nav.add(BottomNavBarToggleEventCAM{!(loaded ? loaded->isBottomNavBarVisible : true)});
    });
    row->addWidget(m_collapse);

    connect(&CorvaLog::current().get<CaseAssemblyBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyBottomNav::render);
    connect(&CorvaLog::current().get<NavbarBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyBottomNav::render);
    connect(&CorvaLog::current().get<CaseAssemblyAreaBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyBottomNav::render);
    render();
}

void CaseAssemblyBottomNav::render()
{
    const auto* nav = std::get_if<CaseAssemblyLoaded>(&CorvaLog::current().get<CaseAssemblyBloc>().state());
    const bool paneLoaded = CorvaLog::current().get<CaseAssemblyAreaBloc>().loaded() != nullptr;
    setVisible(paneLoaded && nav && nav->isBottomNavBarVisible);
    const int current = nav ? nav->navBarIndex : 0;
    const auto* counts = std::get_if<NavbarLoaded>(&CorvaLog::current().get<NavbarBloc>().state());
    for (int i = 0; i < m_icons.size(); ++i) {
        QToolButton* icon = m_icons.at(i);
        const bool on = i == current;
        // Three state holders call here; an icon changes only when its page is chosen or left.
        if (Utils::setStyleProperty(icon, "current", on))
            icon->setIcon(QIcon(navPicture(i, on)));
        qint64 count = 0;
        if (counts)
            count = i == 4   ? counts->qaCount
                    : i == 5 ? counts->flagCount
                    : i == 6 ? counts->attachmentCount
                             : 0;
        const QString text = CaseAssemblyViewService::badgeText(count);
        Utils::setBadgeText(m_badges.at(i), text);
    }
}

#include "moc_CaseAssemblyBottomNav.cpp"
