#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QtTest>

namespace test {

namespace {

QString asDrawn(const QString& text, bool rich)
{
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace

QString shownText(const QLabel* label)
{
    const Qt::TextFormat format = label->textFormat();
    return asDrawn(label->text(),
                   format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text())));
}

QString shownToolTip(const QWidget* widget)
{
    return asDrawn(widget->toolTip(), Qt::mightBeRichText(widget->toolTip()));
}

QString shownText(const QAbstractButton* button)
{
    const QString text = button->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

void limitedTextRows(int limit)
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("cursor");
    const QString full = QString(limit / 2, u'a') + QString(limit - limit / 2, u'b');
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("key inside a full field")
        << full << limit / 2 << QStringLiteral("x") << false << full << limit / 2;
    const QString short3(limit - 3, u'a');
    QTest::newRow("paste keeps what fits at the cursor")
        << short3 << 2 << QStringLiteral("12345") << true
        << QStringLiteral("aa123") + QString(limit - 5, u'a') << 5;
    const QString short1(limit - 1, u'a');
    QTest::newRow("emoji pasted into the last place")
        << short1 << limit - 1 << emoji << true << short1 << limit - 1;
    QTest::newRow("emoji typed into the last place") << short1 << 0 << emoji << false << short1 << 0;
    QTest::newRow("emoji after a letter that fits") << short3 << 1 << QStringLiteral("xy") + emoji << true
                                                    << QStringLiteral("axy") + QString(limit - 4, u'a') << 3;
}

void checkLimitedText(QPlainTextEdit* edit)
{
    QFETCH(QString, start);
    QFETCH(int, at);
    QFETCH(QString, input);
    QFETCH(bool, paste);
    QFETCH(QString, kept);
    QFETCH(int, cursor);
    QVERIFY(edit);
    edit->setFocus();
    edit->setPlainText(start);
    QTextCursor placed = edit->textCursor();
    placed.setPosition(at);
    edit->setTextCursor(placed);
    if (paste) {
        QApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        // A key a character: an emoji's key carries both its halves.
        for (const char32_t c : input.toUcs4()) {
            const QString key = QString::fromUcs4(&c, 1);
            if (key.size() == 1)
                QTest::keyClicks(edit, key);
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, key, Qt::NoModifier);
        }
    }
    // Around the edit first: a comparison of the whole text shows only its start.
    const int from = std::max(0, at - 3);
    QCOMPARE(edit->toPlainText().mid(from, 12), kept.mid(from, 12));
    QCOMPARE(edit->toPlainText().size(), kept.size());
    QCOMPARE(edit->toPlainText(), kept);
    QCOMPARE(edit->textCursor().position(), cursor);
}

void tap(QWidget* widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

std::unique_ptr<QWidget> exposedWindow(const QSize& size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window was not exposed");
    return window;
}

void saveArtefact(QWidget* widget, const QString& name)
{
    if (widget)
        saveArtefact(widget->grab(), name);
}

void saveArtefact(const QPixmap& picture, const QString& name)
{
    const QString artefacts = qEnvironmentVariable("QUORVEX_TEST_ARTIFACTS");
    if (!artefacts.isEmpty() && QDir().mkpath(artefacts))
        picture.save(QDir(artefacts).filePath(name + QStringLiteral(".png")));
}

bool shownOnTop(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget* window = widget->window();
    if (window == widget)
        return true;
    QWidget* top = window->childAt(widget->mapTo(window, widget->rect().center()));
    return top == widget || widget->isAncestorOf(top);
}

namespace {

struct XKey {
    bool press;
    int key;
    QString text;
    quint32 native;
    Qt::KeyboardModifiers modifiers;
};

constexpr quint32 kShiftCode = 50;
constexpr quint32 kReturnCode = 36;

bool needsShift(QChar c)
{
    return c.isUpper() || QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(c);
}

// A stable key code per character, as a keymap gives; remapped keys get spare codes from 200 up.
quint32 codeOf(QChar c, bool remapped, int index)
{
    if (remapped)
        return 200 + quint32(index % 8);
    return 60 + quint32(c.toLower().unicode() % 128);
}

int qtKeyOf(QChar c)
{
    const ushort u = c.toUpper().unicode();
    return u >= 0x20 && u <= 0x7e ? int(u) : int(Qt::Key_unknown);
}

QList<XKey> wedgeKeys(const QString& label, WedgeStyle style)
{
    QList<XKey> keys;
    QList<XKey> pendingRelease; // interleaved: the last key's release waits for the next press
    for (int i = 0; i < label.size(); ++i) {
        const QChar c = label.at(i);
        const bool shift = needsShift(c) && style != WedgeStyle::remapped;
        const quint32 code = codeOf(c, style == WedgeStyle::remapped, i);
        const int key = qtKeyOf(c);
        if (shift)
            keys.append({true, Qt::Key_Shift, {}, kShiftCode, Qt::NoModifier});
        // One key cannot go down twice: a repeated character's key comes up first.
        if (!pendingRelease.isEmpty() && pendingRelease.first().native == code) {
            keys.append(pendingRelease);
            pendingRelease.clear();
        }
        keys.append({true, key, QString(c), code, shift ? Qt::ShiftModifier : Qt::NoModifier});
        keys.append(pendingRelease);
        pendingRelease.clear();
        switch (style) {
        case WedgeStyle::plain:
            keys.append({false, key, QString(c), code, shift ? Qt::ShiftModifier : Qt::NoModifier});
            if (shift)
                keys.append({false, Qt::Key_Shift, {}, kShiftCode, Qt::ShiftModifier});
            break;
        case WedgeStyle::shiftUpEarly:
            if (shift)
                keys.append({false, Qt::Key_Shift, {}, kShiftCode, Qt::ShiftModifier});
            keys.append({false, key, shift ? QString(c.toLower()) : QString(c), code, Qt::NoModifier});
            break;
        case WedgeStyle::remapped:
            keys.append({false, 0, {}, code, Qt::NoModifier});
            break;
        case WedgeStyle::interleaved:
            if (shift)
                keys.append({false, Qt::Key_Shift, {}, kShiftCode, Qt::ShiftModifier});
            pendingRelease.append({false, key, QString(c.toLower()), code, Qt::NoModifier});
            break;
        }
    }
    // `xdotool type` ends a line with a line feed on a spare key, not with Return.
    const bool lineFeed = style == WedgeStyle::remapped;
    const XKey end{true, lineFeed ? '\n' : int(Qt::Key_Return),
                   lineFeed ? QStringLiteral("\n") : QStringLiteral("\r"), lineFeed ? 109 : kReturnCode,
                   Qt::NoModifier};
    keys.append(end);
    keys.append(pendingRelease);
    keys.append({false, end.key, end.text, end.native, Qt::NoModifier});
    return keys;
}

} // namespace

void wedgeScan(QWidget* target, const QString& label, WedgeStyle style, qint64 startMs)
{
    qint64 at = startMs != 0 ? startMs : QDateTime::currentMSecsSinceEpoch();
    for (const XKey& k : wedgeKeys(label, style)) {
        // A key goes where the focus is when it happens, as X delivers it.
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QKeyEvent event(k.press ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.modifiers, k.native, 0, 0,
                        k.text);
        event.setTimestamp(quint64(at));
        QApplication::sendEvent(receiver, &event);
        at += 8;
    }
}

ShownTexts::ShownTexts()
{
    qApp->installEventFilter(this);
}

bool ShownTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* label = qobject_cast<QLabel*>(watched))
            m_texts.append(label->text());
    return QObject::eventFilter(watched, event);
}

} // namespace test
