#pragma once

// The embedding station's landing screen: scan (or type) a cassette label and see the blocks
// embedded today, inside the station-home frame (app bar with the profile, device settings,
// station selection, help and sign-out). Every check of a scanned cassette happens in
// EmbeddingHomeBloc.

#include "view/widgets/StationHomeFrame.h"

class BarcodeKeyboardListener;
class BlockScanned;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QToolButton;

class EmbeddingHomeView : public StationHomeFrame {
    Q_OBJECT
public:
    static inline const QString kBlocksTitle = QStringLiteral("Blocks Scanned Today");
    static constexpr int blocksPage = 4;

    explicit EmbeddingHomeView(QWidget* parent = nullptr);
    ~EmbeddingHomeView() override;

protected:
    // A tap outside the scan field takes the focus away from it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildScanPage();
    QWidget* buildBlocksPage();
    void render();
    void submit(const QString& text, bool scrollToTop);
    void onScanned(const QString& code);

    // The scan page is built afresh each time it opens: these go with it.
    QPointer<QLineEdit> m_scanField;
    QPointer<QLabel> m_scanError;
    QPointer<QToolButton> m_submit;
    QPointer<QWidget> m_chipHolder;
    QPointer<BlockScanned> m_blocks;
    BarcodeKeyboardListener* m_listener = nullptr;
    int m_chipCount = -2; // what the chip shows; -1 for the placeholder
};
