#include "view/verification_module/bloc/VerificationViewService.h"

#include "data/SessionManager.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Clock.h"
#include "utils/Utils.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace VerificationViewService {

std::optional<QString> normaliseScannerCode(const QString& code)
{
    QString text = code.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text.replace(u':', u';').replace(u'_', u'-');
    return text;
}

void verifyCassette(const QString& text, const VerificationAreaState& area, VerificationAreaBloc& bloc,
                    EventContext context)
{
    const auto* loaded = std::get_if<VerificationAreaLoaded>(&area);
    if (loaded && loaded->caseInfo && text.toLower() == loaded->caseInfo->accessionNumber.toLower()) {
        Utils::showSnackBar(kAlreadyOpened);
        return;
    }
    if (!text.trimmed().isEmpty()) {
        bloc.add(JarVerificationEvent{text, context});
        return;
    }
    Utils::showSnackBar(kScanAnyMaterial);
}

} // namespace VerificationViewService

VerificationAutoSave::VerificationAutoSave(VerificationAreaBloc& area, std::function<bool()> isTopRoute,
                                           QObject* parent)
    : QObject(parent), m_area(area), m_isTopRoute(std::move(isTopRoute)), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A tick that still waits for the session store lets the next one pass.
        if (!m_ticking)
            detach(tick(), u"Error in the verification auto-save: "_s);
    });
}

QCoro::Task<> VerificationAutoSave::start()
{
    const QPointer<VerificationAutoSave> self(this);
    m_armed = false;
    const std::optional<QString> interval = co_await SessionManager::instance().getAutoSaveInSeconds();
    if (!self || !interval)
        co_return;
    m_timer->start();
}

void VerificationAutoSave::stop()
{
    m_timer->stop();
}

bool VerificationAutoSave::isRunning() const
{
    return m_timer->isActive();
}

int VerificationAutoSave::intervalSeconds(const std::optional<QString>& text)
{
    bool ok = false;
    const int seconds = text ? text->toInt(&ok) : 0;
    return ok ? seconds : kDefaultSeconds;
}

QCoro::Task<> VerificationAutoSave::tick()
{
    const QPointer<VerificationAutoSave> self(this);
    m_ticking = true;
    std::optional<QString> text;
    try {
        text = co_await SessionManager::instance().getAutoSaveInSeconds();
    } catch (...) {
        if (self)
            m_ticking = false;
        throw;
    }
    if (!self)
        co_return;
    m_ticking = false;
    const qint64 now = Utils::clock().nowMs();
    const qint64 since = std::max(Utils::lastUpdatedTime(), m_baseline);
    if ((now - since) / 1000 < intervalSeconds(text)) {
        m_armed = true;
        co_return;
    }
    const auto* loaded = std::get_if<VerificationAreaLoaded>(&m_area.state());
    if (!loaded)
        co_return;
    const bool top = m_isTopRoute();
    if (text != kOff && m_armed && top && loaded->isVerificationAreaEdited && !m_area.isSaving()) {
        m_area.add(SaveVerificationAreaEvent{EventContext::of(parent()), true,
                                             SaveVerificationAreaEvent::kSave, false, QString(), nullptr,
                                             false});
        // As a restarted check: the next save needs a new full interval and two ticks.
        m_armed = false;
        m_baseline = now;
        emit autoSaved();
        co_return;
    }
    if (!top)
        m_baseline = now; // the wait starts again once the dialog is gone
    m_armed = true;
}

#include "moc_VerificationViewService.cpp"
