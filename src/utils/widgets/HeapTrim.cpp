#include "utils/widgets/HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Utils {

void trimHeapSoon()
{
#ifdef __GLIBC__
    // Once the next screen has painted and the replaced one is gone; trimming takes under a
    // millisecond, off the path of any scan.
    constexpr int kSettleMs = 200;
    static QPointer<QTimer> timer; // goes with the application object
    if (!timer) {
        if (!QCoreApplication::instance())
            return;
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kSettleMs);
        QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    }
    timer->start();
#endif
}

} // namespace Utils
