#include "view/grossing_module/grossing/GrossingScanBox.h"

#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/TintedIcon.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/shell/Theme.h"
#include "view/widgets/CaseNotesRowLook.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

GrossingScanBox::GrossingScanBox(GrossingScreenActions& actions, std::function<bool()> isTopRoute,
                                 QWidget* parent)
    : QWidget(parent), m_actions(actions), m_isTopRoute(std::move(isTopRoute))
{
    setObjectName(QStringLiteral("grossingScanBox"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("grossingCassetteScanField"));
    m_field->setPlaceholderText(GrossingScreenRules::kScanHint);
    m_icon = new QToolButton(this);
    m_icon->setObjectName(QStringLiteral("grossingCassetteScanIcon"));
    CaseNotesRowLook::setUpField(m_field, m_icon);
    line->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        Utils::updateLastUpdatedTime();
        restyle();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_field->text().trimmed();
        // Typed text is matched as typed: no ":" or "_" mapping on this path.
        if (m_isTopRoute() && !text.isEmpty())
            detach(m_actions.verifyCassette(m_actions.liveCassettes(), text),
                   QStringLiteral("Error verifying a cassette: "));
        m_field->clear();
    });
    connect(m_icon, &QToolButton::clicked, this, &GrossingScanBox::submit);
    connect(&m_actions, &GrossingScreenActions::scanResultChanged, this, &GrossingScanBox::restyle);
    connect(&m_actions, &GrossingScreenActions::clearScanField, m_field, &QLineEdit::clear);
    restyle();
}

void GrossingScanBox::submit()
{
    detach(m_actions.verifyCassette(m_actions.liveCassettes(), m_field->text().trimmed()),
           QStringLiteral("Error verifying a cassette: "));
}

void GrossingScanBox::restyle()
{
    m_field->setProperty("scanResult", int(m_actions.scanResult()));
    switch (m_actions.scanResult()) {
    case GrossingScreenActions::ScanResult::success:
        CaseNotesRowLook::paint(m_field, m_icon, Theme::checkGreen,
                                Utils::tintedIcon(QStringLiteral("check"), Theme::checkGreen));
        break;
    case GrossingScreenActions::ScanResult::failure:
        CaseNotesRowLook::paint(m_field, m_icon, Theme::mandatoryRed,
                                Utils::tintedIcon(QStringLiteral("close_circle"), Theme::mandatoryRed));
        break;
    case GrossingScreenActions::ScanResult::none:
        CaseNotesRowLook::paint(m_field, m_icon, !m_field->text().isEmpty());
        break;
    }
}

#include "moc_GrossingScanBox.cpp"
