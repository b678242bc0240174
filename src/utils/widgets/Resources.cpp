/*
 * Registers the compiled-in Qt resources once, through a function-local static initialiser.
 */
#include "utils/widgets/Resources.h"

#include <QtGlobal>

void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}
