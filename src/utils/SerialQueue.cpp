#include "utils/SerialQueue.h"

namespace detail {

void QueueLink::finish()
{
    done = true;
    // Hand over from the event loop, so the next operation does not run nested inside this one.
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}

} // namespace detail

#include "moc_SerialQueue.cpp"
