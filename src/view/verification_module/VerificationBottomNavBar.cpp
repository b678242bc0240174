#include "view/verification_module/VerificationBottomNavBar.h"

#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/verification_module/bloc/VerificationLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

const QList<VerificationBottomNavBar::Icon>& VerificationBottomNavBar::icons()
{
    static const QList<Icon> list{
        {u"assets/common/img_edit_grossing.svg"_s, u"assets/common/img_edit_grossing_select.svg"_s},
        {u"assets/common/case_info_icon.svg"_s, u"assets/common/case_info__icon_select.svg"_s},
        {u"assets/common/img_patient_details.svg"_s, u"assets/common/img_patient_details_select.svg"_s},
        {u"assets/common/img_qa.svg"_s, u"assets/common/img_qa_select.svg"_s},
        {u"assets/common/img_flag.svg"_s, u"assets/common/img_flag_select.svg"_s},
        {u"assets/common/img_attachments.svg"_s, u"assets/common/img_attachments._select.svg"_s},
        {u"assets/common/img_audit.svg"_s, u"assets/common/img_audit_select.svg"_s},
    };
    return list;
}

VerificationBottomNavBar::VerificationBottomNavBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"verificationBottomNavBar"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"#verificationBottomNavBar { background: %1; }"_s.arg(Theme::brandBlue.name()));
    setFixedHeight(kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(30, 0, 16, 0);
    row->setSpacing(60);
    for (int i = 0; i < icons().size(); ++i)
        row->addWidget(buildIcons(i));
    row->addStretch(1);
    m_collapse = new QToolButton(m_content);
    m_collapse->setObjectName(u"verificationNavCollapse"_s);
    m_collapse->setFocusPolicy(Qt::NoFocus);
    m_collapse->setIcon(QIcon(Utils::svgPixmap(u"assets/common/arrow_down.svg"_s, QSize(24, 24))));
    m_collapse->setIconSize(QSize(24, 24));
    m_collapse->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 6px; padding: 2px; }"_s.arg(Theme::lightBlue.name()));
    connect(m_collapse, &QToolButton::clicked, this, &VerificationBottomNavBar::collapseTapped);
    row->addWidget(m_collapse);
}

QWidget* VerificationBottomNavBar::buildIcons(int index)
{
    auto* button = new QToolButton(m_content);
    button->setObjectName(u"verificationNav_%1"_s.arg(index));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(56, 44);
    button->setIconSize(QSize(28, 28));
    connect(button, &QToolButton::clicked, this, [this, index] {
        // The page on screen is inert.
        if (index != m_page)
            emit iconTapped(index);
    });
    auto* badge = new QLabel(button);
    badge->setObjectName(u"verificationNavBadge_%1"_s.arg(index));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumSize(20, 20);
    badge->setStyleSheet(
        u"background: %1; color: white; border-radius: 10px; font-size: 10px; padding: 0 3px;"_s.arg(
            Theme::messageRed.name()));
    badge->hide();
    m_buttons.append(button);
    m_badges.append(badge);
    return button;
}

void VerificationBottomNavBar::render(bool visible, bool content, int page, const NavbarState& counts)
{
    setVisible(visible);
    m_content->setVisible(content);
    m_page = page;
    const auto* loaded = std::get_if<NavbarLoaded>(&counts);
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton* button = m_buttons.at(i);
        const bool current = i == page;
        button->setIcon(
            QIcon(Utils::svgPixmap(current ? icons().at(i).selected : icons().at(i).normal, QSize(28, 28))));
        button->setProperty("selectedPage", current);
        button->setStyleSheet(current
                                  ? u"QToolButton { background: white; border: none;"
                                    " border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; }"_s
                                  : u"QToolButton { background: transparent; border: none; }"_s);
        qint64 count = 0;
        if (loaded && i == 3)
            count = loaded->qaCount;
        else if (loaded && i == 4)
            count = loaded->flagCount;
        else if (loaded && i == 5)
            count = loaded->attachmentCount;
        const std::optional<QString> text = VerificationLayout::badgeText(count);
        QLabel* badge = m_badges.at(i);
        badge->setText(text.value_or(QString()));
        badge->adjustSize();
        badge->move(button->width() - badge->width(), 0);
        badge->setVisible(text.has_value());
    }
}
