#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <chrono>

// The global loading overlay: a transparent route over the window that takes every click and
// key (Esc and back included) while a request runs.
class LoadingOverlay : public OverlayDialog {
    Q_OBJECT
public:
    // A load that answers sooner shows no ring.
    static constexpr std::chrono::milliseconds kRingAfter{150};
    explicit LoadingOverlay(QWidget* window);
};

// The progress dialog of long uploads and downloads: the message over a running bar.
class LinearIndicatorDialog : public OverlayDialog {
    Q_OBJECT
public:
    LinearIndicatorDialog(QWidget* window, const QString& message);
};
