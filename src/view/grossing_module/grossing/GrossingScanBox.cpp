/*
 * Takes a cassette label by keyboard and hands it to GrossingScreenActions, which verifies it and
 * keeps the scan result that colours the field. Enter and the icon both start a detached
 * verifyCassette; the outcome comes back through scanResultChanged, which runs restyle. Text edits
 * run the same restyle, so the look follows from two inputs, the stored result and whether the
 * field is empty. The box holds a reference to the actions, which must outlive its use.
 */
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
#include <QTimer>
#include <QToolButton>

namespace {

// Any value but success gives the failure icon, so callers pass success or failure; restyle paints
// none without it.
QIcon resultIcon(GrossingScreenActions::ScanResult result)
{
    return result == GrossingScreenActions::ScanResult::success
               ? Utils::tintedIcon(QStringLiteral("check"), Theme::checkGreen)
               : Utils::tintedIcon(QStringLiteral("close_circle"), Theme::mandatoryRed);
}

} // namespace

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
    // textChanged also fires when the code clears the field, so emptying it after Enter or on
    // clearScanField restyles it as well.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        Utils::updateLastUpdatedTime();
        restyle();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // The text is copied before the field is cleared below. The clear happens even when
        // nothing was sent, so text entered under a popup does not stay behind.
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
    // The result icons are drawn while the screen waits for its first cassette.
    QTimer::singleShot(0, this, [] {
        resultIcon(GrossingScreenActions::ScanResult::success);
        resultIcon(GrossingScreenActions::ScanResult::failure);
    });
}

// The icon's path leaves the text in the field, where Enter clears it.
void GrossingScanBox::submit()
{
    detach(m_actions.verifyCassette(m_actions.liveCassettes(), m_field->text().trimmed()),
           QStringLiteral("Error verifying a cassette: "));
}

void GrossingScanBox::restyle()
{
    const GrossingScreenActions::ScanResult result = m_actions.scanResult();
    // Typed text only changes the look while no result shows.
    const std::pair<int, bool> look{int(result), result == GrossingScreenActions::ScanResult::none &&
                                                     !m_field->text().isEmpty()};
    // With result none, typing "A" gives {none, true} and paints; typing "A1" gives the same pair
    // and returns here. While success or failure shows, the second part is false whatever is
    // typed. An empty m_look equals no pair, so the first call from the constructor does paint.
    if (m_look == look)
        return;
    m_look = look;
    m_field->setProperty("scanResult", int(result));
    switch (result) {
    case GrossingScreenActions::ScanResult::success:
        CaseNotesRowLook::paint(m_field, m_icon, Theme::checkGreen, resultIcon(result));
        break;
    case GrossingScreenActions::ScanResult::failure:
        CaseNotesRowLook::paint(m_field, m_icon, Theme::mandatoryRed, resultIcon(result));
        break;
    case GrossingScreenActions::ScanResult::none:
        CaseNotesRowLook::paint(m_field, m_icon, !m_field->text().isEmpty());
        break;
    }
}

#include "moc_GrossingScanBox.cpp"
