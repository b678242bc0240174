/*
 * Hands the shared case tab bar the plain and selected picture of each verification page, with a
 * badge kind for the tabs that carry a count.
 */
#include "view/verification_module/VerificationBottomNavBar.h"

using namespace Qt::StringLiterals;

const QList<VerificationBottomNavBar::Icon>& VerificationBottomNavBar::icons()
{
    // Position in the list is the page index: VerificationView::buildPage switches on the same
    // numbers, so moving an entry here needs the matching case moved there. The static list is
    // built on the first call.
    static const QList<Icon> list{
        {u"assets/common/img_edit_grossing.svg"_s, u"assets/common/img_edit_grossing_select.svg"_s},
        {u"assets/common/case_info_icon.svg"_s, u"assets/common/case_info__icon_select.svg"_s},
        {u"assets/common/img_patient_details.svg"_s, u"assets/common/img_patient_details_select.svg"_s},
        {u"assets/common/img_qa.svg"_s, u"assets/common/img_qa_select.svg"_s, Badge::qa},
        {u"assets/common/img_flag.svg"_s, u"assets/common/img_flag_select.svg"_s, Badge::flags},
        {u"assets/common/img_attachments.svg"_s, u"assets/common/img_attachments._select.svg"_s,
         Badge::attachments},
        {u"assets/common/img_audit.svg"_s, u"assets/common/img_audit_select.svg"_s},
    };
    return list;
}

VerificationBottomNavBar::VerificationBottomNavBar(QWidget* parent)
    : CaseTabBar(u"verification"_s, icons(), parent)
{
}

#include "moc_VerificationBottomNavBar.cpp"
