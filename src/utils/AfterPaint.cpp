#include "utils/AfterPaint.h"

#include "utils/OneShot.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class PaintMark final : public QObject {
public:
    PaintMark(std::function<void()> work, QObject* owner) : QObject(owner), m_work(std::move(work))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority - 1);
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        deleteLater();
        m_work();
        return true;
    }

private:
    std::function<void()> m_work;
};

} // namespace

namespace Utils {

void afterPaint(QObject* owner, std::function<void()> work)
{
    new PaintMark(std::move(work), owner);
}

QCoro::Task<> afterPaint(QObject* owner)
{
    const std::shared_ptr<OneShot> painted = OneShot::create();
    auto* mark = new PaintMark([painted] { painted->complete(true); }, owner);
    // Destroyed with its owner before it ran: the wait ends all the same.
    QObject::connect(mark, &QObject::destroyed, [painted] { painted->complete(false); });
    co_await painted->wait();
}

} // namespace Utils
