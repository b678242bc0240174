#pragma once

class QObject;

namespace Utils {

// Hands the heap pages that freed objects left behind back to the system, a moment after a
// screen was torn down (calls in quick succession make one). The allocator keeps freed memory
// for reuse otherwise, so a screen once shown would stay resident for the rest of the run.
void trimHeapSoon();

} // namespace Utils
