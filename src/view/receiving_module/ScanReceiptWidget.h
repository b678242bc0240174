#pragma once

// The selected facility's receipts: the receipt field (typed or scanned ids), the count of live
// receipts and their cards.

#include "data/models/ReceivedFromModel.h"

#include <QWidget>

class BarcodeKeyboardListener;
class QLabel;
class QLineEdit;
class QToolButton;
class QGridLayout;
class ReceivingAreaBloc;

class ScanReceiptWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("Start Scanning");
    static inline const QString kNoReceipts = QStringLiteral("No Receipts to display");

    explicit ScanReceiptWidget(const ReceivedFromModel& item, QWidget* parent = nullptr);
    ~ScanReceiptWidget() override;

    // The remove buttons' picture, for the home to draw while it waits.
    static void drawIconsAhead();

    // A scanner code as the listener reports it.
    void handleBarcodeScan(const QString& code);

private:
    void render();
    void submit();

    ReceivedFromModel m_item;
    ReceivingAreaBloc& m_area;
    QLabel* m_count = nullptr;
    QLineEdit* m_field = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
    QToolButton* m_send = nullptr;
    QWidget* m_cards = nullptr;
    QGridLayout* m_grid = nullptr;
};
