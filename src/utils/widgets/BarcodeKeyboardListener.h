#pragma once

#include "utils/BarcodeBuffer.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

// The stations' scanner reader: hears every key released anywhere in the application, whatever
// holds the focus, for as long as its owner lives, and reports each finished code. Several
// listeners may run at once (a home and a scan popup over it); each keeps its own buffer.
class BarcodeKeyboardListener : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& code)>;

    BarcodeKeyboardListener(QWidget* owner, Callback onBarcodeScanned);
    ~BarcodeKeyboardListener() override;

    // The text a released key adds to a code: "\n" for Enter, the typed character for a printing
    // key, nothing (empty) for Shift and other keys that print nothing.
    static QString keyLabel(const QKeyEvent& event);

    // Whether the last Enter went down in a text field. A field acts on the press, the listener
    // on the release: by then the field may be gone (a popup it closed), yet the code was its.
    bool lastEnterPressedInTextField() const { return m_enterInTextField; }

    // Whether this key press ends a code the scanner is typing: an Enter that follows the code's
    // characters within the scanner's gap. A control that acts on Enter leaves such a press to
    // the code it ends.
    bool endsCode(const QKeyEvent& press) const;

signals:
    void barcodeScanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyBoardCallback(const QKeyEvent& event);

    Callback m_callback;
    BarcodeBuffer m_buffer;
    // A key event travels up the widget tree while nobody takes it; count it once.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QObject> m_lastReceiver;
    bool m_enterInTextField = false;
    const QEvent* m_lastPress = nullptr;
};
