/*
 * Shows the open case as a title with a plain list of its jars, redrawn from the area bloc's state
 * on each change. Scanner codes are cleaned up and sent to that bloc as verification events; the
 * result comes back as a new state and is not handled here. The widget keeps no case data of its
 * own apart from the scan text it was opened with.
 */
#include "view/verification_module/VerificationCaseStandIn.h"

#include "app/CorvaLog.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/widgets/BackAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VerificationCaseStandIn::VerificationCaseStandIn(const QString& scanData, QWidget* parent)
    : QWidget(parent), m_area(CorvaLog::current().get<VerificationAreaBloc>()), m_scanData(scanData)
{
    setObjectName(u"verificationCaseStandIn"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = Utils::blueAppBar(u"verificationCaseAppBar"_s, this);
    // The cast is unchecked, so the app bar must keep a horizontal layout.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addStretch(1);
    auto* back = new QPushButton(u"Back"_s, bar);
    back->setObjectName(u"verificationCaseBack"_s);
    back->setFocusPolicy(Qt::NoFocus);
    back->setStyleSheet(u"color: white; font-size: 18px; border: 1px solid white; padding: 4px 16px;"_s);
    connect(back, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    row->addWidget(back);
    row->addSpacing(16);
    column->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    m_title = new QLabel(this);
    m_title->setObjectName(u"verificationCaseTitle"_s);
    m_title->setStyleSheet(u"color: #005A9E; font-size: 24px; font-weight: 700;"_s);
    body->addWidget(m_title);
    m_jars = new QListWidget(this);
    m_jars->setObjectName(u"verificationCaseJars"_s);
    m_jars->setFocusPolicy(Qt::NoFocus);
    m_jars->setStyleSheet(u"font-size: 18px;"_s);
    body->addWidget(m_jars, 1);
    column->addLayout(body, 1);

    installBackAction(this, [] { Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}}); });
    new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    connect(&m_area, &BlocBase::stateChanged, this, &VerificationCaseStandIn::render);
    // The signal reports later changes only; this call draws the state the bloc already has.
    render();
}

QString VerificationCaseStandIn::jarState(bool verified, bool siteNotSubmitted)
{
    // The two flags are independent, which gives four texts: verified with an unsubmitted site
    // still reads as verified, with the site named in brackets.
    if (verified)
        return siteNotSubmitted ? u"Verified (site not submitted)"_s : u"Verified"_s;
    return siteNotSubmitted ? u"Site not submitted"_s : u"Not verified"_s;
}

void VerificationCaseStandIn::render()
{
    const auto* loaded = std::get_if<VerificationAreaLoaded>(&m_area.state());
    // Until a case is loaded the scanned text stands in as the title and the list is emptied, so
    // jars of an earlier state never stay on screen.
    if (!loaded || !loaded->caseInfo) {
        m_title->setText(m_scanData);
        m_jars->clear();
        return;
    }
    m_title->setText(loaded->caseInfo->accessionNumber + u" \u2014 "_s + loaded->caseInfo->patientName);
    m_jars->clear();
    // A loaded case may come without a jar list; it then shows as an empty list.
    for (const VerificationJarInformation& jar : loaded->jars.value_or(QList<VerificationJarInformation>{}))
        m_jars->addItem(jar.sequenceLabel + u" \u2014 "_s + jar.siteName + u" \u2014 "_s +
                        jarState(jar.isJarVerified, jar.siteNotSubmitted));
}

void VerificationCaseStandIn::handleBarcodeScan(const QString& code)
{
    // A code counts only while this screen is the one in use: a loader, popup, overlay or other
    // route on top makes it drop the scan.
    if (!isVisible() || Utils::isLoaderVisible() || Utils::isPopupOpen() ||
        OverlayDialog::topRoute(this) || Utils::navigatorKey().currentRoute() != Routes::verification ||
        code.trimmed().isEmpty())
        return;
    QString text = code.trimmed();
    // For example, a scanned "A:1_2" goes out as "A;1-2".
    text.replace(u':', u';').replace(u'_', u'-');
    m_area.add(JarVerificationEvent{text.trimmed(), EventContext::of(this)});
}
