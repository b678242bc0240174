#pragma once

#include "utils/Utils.h"

// The common loading overlay for one operation: shown when the guard is made and closed however
// the operation ends (co_return, an exception, a reply that no longer applies). done() closes it
// early, for an operation that shows a message or opens a screen before it ends.
class LoadingGuard {
public:
    LoadingGuard() { Utils::showCommonLoadingIndicator(); }
    ~LoadingGuard() { done(); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

    void done()
    {
        if (m_open) {
            m_open = false;
            Utils::closeCommonLoadingIndicator();
        }
    }

private:
    bool m_open = true;
};
