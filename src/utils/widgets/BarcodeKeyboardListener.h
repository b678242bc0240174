#pragma once

#include "utils/BarcodeBuffer.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

// The stations' scanner reader: hears every key released anywhere in the application, whatever
// holds the focus, for as long as its owner lives, and reports each finished code. Several
// listeners may run at once (a home and a scan popup over it); each keeps its own buffer.
// A key's character is the one its press typed: under X a release's text follows the keyboard
// state when it is handled, which a fast scanner has already moved on (Shift up before the
// letter's release), and a key remapped for one character releases with no text and no key.
class BarcodeKeyboardListener : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& code)>;

    BarcodeKeyboardListener(QWidget* owner, Callback onBarcodeScanned);
    ~BarcodeKeyboardListener() override;

    // The text a key adds to a code, read from its press: "\n" for Enter, the typed character for
    // a printing key, nothing (empty) for Shift and other keys that print nothing.
    static QString keyLabel(const QKeyEvent& event);
    // Enter, Return, or the line feed that `xdotool type` and some scanners send for a newline.
    static bool isEndKey(const QKeyEvent& event);

    // Whether the last Enter went down in a text field. A field acts on the press, the listener
    // on the release: by then the field may be gone (a popup it closed), yet the code was its.
    bool lastEnterPressedInTextField() const { return m_enterInTextField; }

    // Whether this key press ends a code the scanner is typing: an Enter that follows the code's
    // characters within the scanner's gap. A control that acts on Enter leaves such a press to
    // the code it ends.
    bool endsCode(const QKeyEvent& press) const;
    // Whether Enter is text in `receiver`: the line break of an editable multi-line field, which
    // a code typed into it keeps, as it keeps the code's characters.
    static bool takesEnterAsText(const QObject* receiver);
    // Whether `widget` is a visible field the user writes in (not read-only): a code typed into it
    // is its text, not a scan for the screen.
    static bool takesTypedText(const QWidget* widget);

signals:
    void barcodeScanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        quint32 id;
        QString label;
    };
    // Pairs a release with its press: the native key code where the platform gives one.
    static quint32 keyIdentity(const QKeyEvent& event);
    void keyPressed(QObject* receiver, const QKeyEvent& event);
    void keyReleased(const QKeyEvent& event);

    Callback m_callback;
    BarcodeBuffer m_buffer;
    // A key event travels up the widget tree while nobody takes it; count it once.
    const QEvent* m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    QPointer<QObject> m_lastReceiver;
    bool m_enterInTextField = false;
    // Keys down now, each with the text its press typed; several while a fast scanner overlaps.
    QList<HeldKey> m_held;
};
