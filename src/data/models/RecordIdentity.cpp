/*
 * Issues process-wide record ids from one atomic counter, starting at 1.
 */
#include "data/models/RecordIdentity.h"

#include <atomic>

quint64 RecordIdentity::next()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}
