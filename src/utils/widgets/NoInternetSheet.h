#pragma once

#include "utils/widgets/OverlayDialog.h"

class QVariantAnimation;

// "No internet connection!": a sheet that slides up from the bottom edge over a dark veil.
// Only the connectivity watch closes it; Esc and clicks beside it do nothing.
class NoInternetSheet : public OverlayDialog {
    Q_OBJECT
public:
    explicit NoInternetSheet(QWidget* window);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVariantAnimation* m_slide;
};
