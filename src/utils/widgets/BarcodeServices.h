#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// The login screen's badge reader: collects the keys that reach its own invisible focus
// target, until Enter, and hands the collected text to the scan callback.
class BarcodeServices : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& scanned)>;

    explicit BarcodeServices(QObject* parent = nullptr);
    ~BarcodeServices() override;

    // The invisible focus target; the screen places it in its layout.
    QWidget* barcodeListener(QWidget* parent);
    // Takes the focus after the next frame and reports each badge from then on.
    void startBarCodeReader(Callback onScan);

    QString buffer() const { return m_buffer; }
    QWidget* focusNode() const { return m_node; }

private:
    friend class BarcodeFocusNode;
    bool handleKey(QWidget* node, const class QKeyEvent& event);

    QPointer<QWidget> m_node;
    Callback m_onScan;
    QString m_buffer;
    bool m_backHeld = false;
};
