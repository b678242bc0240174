// The number pads, the core-length pad, the cores picker and the option picker, driven offscreen
// through their real widgets over the main window, as the grossing and receiving stations open them.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Clock.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaForm.h"
#include "view/shell/MainWindow.h"
#include "view/shell/WidgetScreen.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/CoresPopUp.h"
#include "view/widgets/LengthNumpadPopup.h"
#include "view/widgets/NumberPadPopup.h"
#include "view/widgets/RadioPopup.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using OptText = std::optional<QString>;
// The macro registers the type with Qt's meta-type system so that a data column can hold it and
// QFETCH can read it back. It has to stand at global scope, ahead of the test class that uses the
// type as a column.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(SingleNumPadType)

namespace {

// The grossing form as the dialogs see it: a fragment count, and the cores it is sent.
class FakeGrossingForm : public GrossingAreaForm {
public:
    // Left empty, the form reports no count at all. Tests otherwise set text, either a number such
    // as "3" or the word "Multiple".
    std::optional<QString> count;
    // Values are appended and never replaced, so comparing the list with a single entry also
    // proves that the pad sent its value exactly once.
    QStringList cores;
    std::optional<QString> fragmentCount() const override { return count; }
    void grossAreaDataCores(const QString& value) override { cores << value; }
};

// The result can be null when no dialog is open, which saveScreenshot() checks for and findIn()
// tolerates.
QWidget* topRoute()
{
    return OverlayDialog::topRoute();
}

// The search goes by object name and type through the whole widget tree. It gives null for a null
// root, an unknown name or a widget of another type, so a test can also use it to prove that a
// widget was never created.
template <class T = QPushButton> T* findIn(QWidget* root, const QString& name)
{
    return root ? root->findChild<T*>(name) : nullptr;
}

// A key as the keyboard sends it: to the focused widget, else to the top route.
void press(Qt::Key key)
{
    // The target is looked up afresh at each call, because a key may move the focus. Tests that
    // clear the focus rely on the fallback: their Tab or Esc then goes to the dialog itself.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : topRoute(), key);
}

// Unlike press() this has no fallback, so some widget must hold the focus before it is called. The
// open helpers wait for the pad's field for that reason.
void type(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// Wraps a fixed list as the asynchronous source a picker expects. The coroutine never suspends, so
// the answer is ready as soon as it is asked for; an empty list is still an answer, unlike
// std::nullopt.
RadioOptionSource options(QList<RadioPopUpOption> list)
{
    return [list]() -> QCoro::Task<std::optional<QList<RadioPopUpOption>>> { co_return list; };
}

// Both members of an option are filled with different text, for example "Left" and "left". A
// picker that closed with the wrong one of the two would fail the comparisons, which expect the
// name as it was given.
QList<RadioPopUpOption> keys(const QStringList& names)
{
    QList<RadioPopUpOption> out;
    for (const QString& name : names)
        out << RadioPopUpOption{name, name.toLower()};
    return out;
}

// What a route closed with, kept beyond the route itself (it deletes itself once closed).
struct Closed {
    // The outer optional tells whether the route has closed, the QVariant inside what it closed
    // with. A route that closes without a result therefore holds an invalid QVariant, not an empty
    // optional. The pointer is shared so that the copy in the signal handler and the copy in the
    // test see the same state.
    std::shared_ptr<std::optional<QVariant>> value = std::make_shared<std::optional<QVariant>>();
    // True as well for a route that closed without a result; test get().isValid() to tell the two
    // apart.
    bool done() const { return value->has_value(); }
    // Before the route has closed this also gives an invalid QVariant, so done() has to be checked
    // first.
    QVariant get() const { return value->value_or(QVariant()); }
};

// Reads the value inside the finished signal, while the route still exists. Connect before sending
// the key or click that closes the route, since a close that came earlier is not seen. Each call
// makes its own state, so a second dialog needs a second call.
Closed watch(KeyedRoute* route)
{
    Closed closed;
    QObject::connect(route, &QDialog::finished, route, [route, v = closed.value] { *v = route->value(); });
    return closed;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so every row
// gets a fresh window and screen. The clock is a plain member and is not reset: its time carries
// on from one test to the next.
class TestNumpads : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    // Built on a reference to the window, so it has to be destroyed before the window is.
    std::unique_ptr<WidgetScreen> screen;
    ManualClock clock; // key times: a scanner's keys come within its gap, a person's Enter later

    // A person presses Enter a moment after the last key: slower than a scanner ends its code.
    void enterByHand()
    {
        // Only the manual clock moves, so nothing really waits. The step has to come before the
        // key press: with no time between the last key and Enter, the pad could take the Enter for
        // the end of a scan.
        clock.advance(BarcodeBuffer::kGapMs + 100);
        press(Qt::Key_Return);
    }

    // Returns an empty string when no snack bar is showing, so comparing with "" checks that no
    // message appeared.
    QString snackBar() const
    {
        QWidget* bar = screen->currentSnackBar();
        return bar ? bar->findChild<QLabel*>("snackBarMessage")->text() : QString();
    }

    // Saves what the user sees (the window with the dialog over it) as a test artefact.
    void saveScreenshot(const QString& name)
    {
        // Lets pending layout and paint work finish first, so that the picture shows the state the
        // test has just reached.
        QCoreApplication::processEvents();
        // With the variable unset or empty no picture is written and the test goes on; a folder
        // that can't be created has the same effect. A screenshot never decides whether a test
        // passes.
        const QString folder = qEnvironmentVariable("QUORVEX_TEST_ARTIFACTS");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        QPixmap shot = window->grab();
        // The dialog is grabbed separately and painted at the window's top left corner, which
        // lines up as long as the route covers the window from that corner.
        if (QWidget* route = topRoute()) {
            QPainter painter(&shot);
            painter.drawPixmap(0, 0, route->grab());
        }
        shot.save(QDir(folder).filePath(name + ".png"));
        // On a real X11 display the whole screen is saved as well, which shows how the windows are
        // truly stacked, something the composed picture above can't prove.
        if (QGuiApplication::platformName() == "xcb")
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + "-screen.png"));
    }

    // Opens a pad for one value and returns once its field has the focus. Each submission is
    // appended to the caller's list through a pointer, so that list has to outlive the pad.
    // Without a limit the optional stays empty.
    PadDialog* openSingle(SingleNumPadType type, const QString& title, const QString& value,
                          QStringList* submitted, std::optional<int> limit = std::nullopt)
    {
        NumberPadArgs args;
        args.valueType = type;
        args.title = title;
        args.value = value;
        args.valueLimit = limit;
        args.onValueSubmit = [submitted](const QString& v) { *submitted << v; };
        PadDialog* dialog = NumberPadPopup::showInDialog(window.get(), args);
        // On failure QTRY_COMPARE executes a bare return, which does not compile in a function
        // that returns a pointer; the lambda gives it a void function to leave. A failure is still
        // recorded, but this helper then goes on and returns the dialog.
        [&] { QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "numPadField")); }();
        return dialog;
    }

    struct Dimensions {
        // The three lists run in parallel: the same index in each belongs to the same fragment.
        QStringList lengths, breadths, heights;
        // Stays at -1 until the pad submits, so a test can tell "nothing submitted" from any count
        // the pad hands back.
        int count = -1;
    };
    // Opens the pad with three columns and waits for the length field. The index counts from 0
    // while the title counts from 1, so index 2 shows "Fragment 3". The form and the result are
    // used by address and must outlive the pad.
    PadDialog* openDimensions(FakeGrossingForm& form, int index, Dimensions* out, bool hideNavigation = false,
                              bool lengthRange = false, QStringList lengths = {}, QStringList heights = {})
    {
        NumberPadArgs args;
        args.padType = NumPadType::multipleNumPad;
        args.lengths = lengths;
        args.breadths = {};
        args.heights = heights;
        args.initialFragmentIndex = index;
        args.unitText = "cm";
        // Dimension 0 is the length column, the one whose field the wait below expects to be
        // focused.
        args.focusedDimension = 0;
        args.hideFragmentNavigation = hideNavigation;
        args.isLengthRange = lengthRange;
        args.grossingForm = &form;
        // A submission replaces the whole result at once, so lists and count always come from the
        // same submit.
        args.onDimensionsSubmit = [out](const QStringList& l, const QStringList& b, const QStringList& h,
                                        int n) {
            *out = {l, b, h, n};
        };
        PadDialog* dialog = NumberPadPopup::showInDialog(window.get(), args);
        // The lambda is there for the same reason as in openSingle(): the macro needs a void
        // function to return from.
        [&] { QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "numPadField_length")); }();
        return dialog;
    }

private slots:
    void init()
    {
        window = std::make_unique<MainWindow>();
        // A fixed size keeps the layout checks and the screenshots comparable between runs.
        window->setUpWindow(QSize(1280, 800));
        screen = std::make_unique<WidgetScreen>(*window);
        // The screen and the clock are handed over as raw pointers owned by this class. Both must
        // be set before a dialog opens, and cleanup() must take them back before the screen goes.
        Utils::setNavigatorKey(screen.get());
        Utils::setClock(&clock);
        // Waits until the window is really shown, since the tests depend on keyboard focus. If
        // this fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Normally nothing is left to close. After a failed check the test function returns early
        // with its dialog still open, and that dialog must not reach the next test.
        for (OverlayDialog* d : window->findChildren<OverlayDialog*>())
            d->closeRoute();
        // Handles the events queued by closing while the screen and the clock are still in place.
        QCoreApplication::processEvents();
        // The order counts: first the global pointers are cleared, then the screen is destroyed,
        // and the window it refers to goes last. Otherwise something would for a while point to a
        // destroyed object.
        Utils::setNavigatorKey(nullptr);
        Utils::setClock(nullptr);
        screen.reset();
        window.reset();
    }

    // Done through clicked keys and typed text, for each kind's rule.
    void singlePadDone_data()
    {
        QTest::addColumn<SingleNumPadType>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clicked"); // grid keys, "<" for backspace
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how"); // "done", "enter" or "multiple"
        // True when the pad must refuse the value and remain open; the test then stops before it
        // looks at the result column.
        QTest::addColumn<bool>("stays");
        // An empty list means nothing was handed over. A list holding one empty string means that
        // an empty value was submitted, which is a different outcome.
        QTest::addColumn<QStringList>("submitted");
        // What the route closes with, separate from what it submits. Several kinds submit a value
        // and yet close without a result, which is the empty optional here.
        QTest::addColumn<OptText>("result");
        QTest::addColumn<QString>("message");

        const auto cores = SingleNumPadType::coresNumPad;
        // The start value is selected, so the key 0 replaces the 2 and the value is 0. Had the key
        // been appended, the field would read "20" and the refusal would not be tested.
        QTest::newRow("cores 0 stays")
            << cores << "2"
            << "0"
            << ""
            << "done" << true << QStringList() << OptText() << "Cores should be greater than 0.";
        QTest::newRow("cores 3 closes with 3") << cores << ""
                                               << "3"
                                               << ""
                                               << "done" << false << QStringList{"3"} << OptText("3") << "";
        QTest::newRow("cores typed 12") << cores << "4"
                                        << ""
                                        << "12"
                                        << "enter" << false << QStringList{"12"} << OptText("12") << "";
        const auto volume = SingleNumPadType::volumeNumPad;
        // The field accepts a point as the start of a number such as ".5", so a point with no
        // digits can be refused only on submission.
        QTest::newRow("volume lone point")
            << volume << ""
            << "."
            << ""
            << "enter" << true << QStringList() << OptText() << "Enter a valid value";
        QTest::newRow("volume typed 0.5") << volume << ""
                                          << ""
                                          << "0.5"
                                          << "enter" << false << QStringList{"0.5"} << OptText() << "";
        // The 0 replaces the selected 9, the first point is kept, the second is dropped and the 5
        // follows: "0", "0.", "0.", "0.5".
        QTest::newRow("volume keys 0.5, second point ignored")
            << volume << "9"
            << "0..5"
            << ""
            << "done" << false << QStringList{"0.5"} << OptText() << "";
        // Backspace removes the selected 7. An empty volume is a valid submission, so the pad
        // closes and hands over "".
        QTest::newRow("volume emptied") << volume << "7"
                                        << "<"
                                        << ""
                                        << "done" << false << QStringList{""} << OptText() << "";
        const auto sample = SingleNumPadType::sampleTyeNumPad;
        // 25 is above the limit of 20 that singlePadDone() passes for every row. The pad closes
        // with the message although nothing is submitted, while a refused cores value keeps its
        // pad open.
        QTest::newRow("sample 25 over 20")
            << sample << ""
            << "25"
            << ""
            << "done" << false << QStringList() << OptText() << "Value can't be greater than 20";
        // Zero is refused silently here: the pad stays open and no message appears.
        QTest::newRow("sample 0 does nothing") << sample << ""
                                               << "0"
                                               << ""
                                               << "done" << true << QStringList() << OptText() << "";
        // The limit itself is allowed: 20 passes where 25 did not.
        QTest::newRow("sample 20") << sample << ""
                                   << "20"
                                   << ""
                                   << "done" << false << QStringList{"20"} << OptText("20") << "";
        const auto fragments = SingleNumPadType::fragmentNumPad;
        // The button submits the word in place of the number 3 and closes the pad at once, without
        // Done.
        QTest::newRow("fragment Multiple button")
            << fragments << "3"
            << ""
            << ""
            << "multiple" << false << QStringList{"Multiple"} << OptText() << "";
        QTest::newRow("fragment opened on Multiple")
            << fragments << "Multiple"
            << ""
            << ""
            << "done" << false << QStringList{"Multiple"} << OptText() << "";
        // Zero closes this pad with a message, unlike the cores pad, which stays open on the same
        // value.
        QTest::newRow("fragment 0") << fragments << ""
                                    << "0"
                                    << ""
                                    << "enter" << false << QStringList() << OptText()
                                    << "Fragment count should be greater than 0.";
        // The word is a legal value for fragments in the row above, but not for pieces, where it
        // fails the same check as a count of zero.
        QTest::newRow("pieces opened on Multiple")
            << SingleNumPadType::piecesNumPad << "Multiple"
            << ""
            << ""
            << "done" << false << QStringList() << OptText() << "Pieces count should be greater than 0.";
        // The field takes three characters, so the 4 is lost and "123" remains. That is far above
        // the limit of 20 passed by the test, which shows that the limit does not apply to
        // cassettes.
        QTest::newRow("cassette typed past three")
            << SingleNumPadType::cassetteNumPad << ""
            << ""
            << "1234"
            << "done" << false << QStringList{"123"} << OptText() << "";
    }
    void singlePadDone()
    {
        QFETCH(SingleNumPadType, kind);
        QFETCH(QString, start);
        QFETCH(QString, clicked);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, stays);
        QFETCH(QStringList, submitted);
        QFETCH(OptText, result);
        QFETCH(QString, message);

        QStringList got;
        // The pad may delete itself after closing, so a guarded pointer is used; it turns null
        // instead of dangling. The 20 is the value limit for every row, though only the sample
        // rows expect it to act.
        QPointer<PadDialog> dialog = openSingle(kind, "Count", start, &got, 20);
        Closed closed = watch(dialog);
        QVERIFY(Utils::isPopupOpen());
        for (QChar c : clicked) {
            // Two characters of the column stand for keys whose object names are words; a digit is
            // its own name, so "5" finds numPadKey_5.
            const QString name = c == '<' ? "back" : c == '.' ? "dot" : QString(c);
            QPushButton* key = findIn(dialog, "numPadKey_" + name);
            QVERIFY2(key, qPrintable(name));
            QTest::mouseClick(key, Qt::LeftButton);
        }
        if (!typed.isEmpty())
            type(typed);
        // Enter goes through the clock step so that it counts as a person's key; the mouse clicks
        // need no such step.
        if (how == "enter")
            enterByHand();
        else
            QTest::mouseClick(findIn(dialog, how == "done" ? "numPadDone" : "numPadMultiple"),
                              Qt::LeftButton);

        // Compared without waiting, so the submission and its message must happen within the click
        // or key press itself. Only the closing below may take some time.
        QCOMPARE(got, submitted);
        QCOMPARE(snackBar(), message);
        if (stays) {
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(Utils::isPopupOpen());
            return;
        }
        QTRY_VERIFY(closed.done());
        // An invalid value is turned into an empty optional, so a route that closed without a
        // result is not mistaken for one that closed with an empty string.
        QCOMPARE(closed.get().isValid() ? OptText(closed.get().toString()) : OptText(), result);
        QVERIFY(!Utils::isPopupOpen());
    }

    // A long heading in the narrow pad takes a second line instead of running under the close icon.
    void longTitleClearsTheCloseIcon()
    {
        QStringList submitted;
        PadDialog* dialog = openSingle(SingleNumPadType::volumeNumPad, "Gross Description", "", &submitted);
        auto* title = findIn<QLabel>(dialog, "numPadTitle");
        QWidget* close = findIn<QWidget>(dialog, "numPadClose");
        QTRY_VERIFY(title->isVisible() && close->isVisible());
        saveScreenshot("numpad-long-title");
        // Each widget's position is relative to its own parent, so both are mapped to dialog
        // coordinates before the rectangles can be compared.
        const QRect titleBox(title->mapTo(dialog, QPoint(0, 0)), title->size());
        const QRect closeBox(close->mapTo(dialog, QPoint(0, 0)), close->size());
        QVERIFY(!titleBox.intersects(closeBox));
        // Wrapping happens between words, so a single word wider than the label would be cut off
        // however many lines there are.
        for (const QString& word : title->text().split(' '))
            QVERIFY(title->fontMetrics().horizontalAdvance(word) <= title->width());
        // The height needed by the wrapped text at the present width must fit in the label, or the
        // second line would be clipped.
        QVERIFY(title->heightForWidth(title->width()) <= title->height());
    }

    void keysFollowTheCaret()
    {
        QStringList got;
        PadDialog* dialog = openSingle(SingleNumPadType::cassetteNumPad, "Cassettes", "123", &got);
        auto* field = findIn<QLineEdit>(dialog, "numPadField");
        QCOMPARE(field->selectedText(), QString("123")); // the first key replaces the value
        // End drops the selection and puts the caret behind the last digit. Without it the 4 would
        // replace "123" and the length limit would not be reached.
        press(Qt::Key_End);
        QTest::mouseClick(findIn(dialog, "numPadKey_4"), Qt::LeftButton);
        QCOMPARE(field->text(), QString("123")); // full, no selection
        field->selectAll();
        QTest::mouseClick(findIn(dialog, "numPadKey_7"), Qt::LeftButton);
        QCOMPARE(field->text(), QString("7"));
        type("89");
        // With the caret behind the 7 in "789", backspace removes the 7 and not the last digit.
        // The caret is then expected at the end of "89", position 2, and not where the digit was
        // removed.
        field->setCursorPosition(1);
        QTest::mouseClick(findIn(dialog, "numPadKey_back"), Qt::LeftButton);
        QCOMPARE(field->text(), QString("89"));
        QCOMPARE(field->cursorPosition(), 2);
        QCOMPARE(QApplication::focusWidget(), field); // keys leave the focus in the field
        saveScreenshot("number-pad-cassettes");
    }

    // Close icon and Esc: "Changes Discarded" only after a change; the flag is restored.
    void closingDiscards_data()
    {
        QTest::addColumn<bool>("byIcon");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("dialogBeneath");
        QTest::newRow("icon, unchanged") << true << false << false;
        QTest::newRow("icon, changed") << true << true << false;
        QTest::newRow("esc, unchanged") << false << false << false;
        QTest::newRow("esc, changed, over another dialog") << false << true << true;
        QTest::newRow("icon, unchanged, over another dialog") << true << false << true;
    }
    void closingDiscards()
    {
        QFETCH(bool, byIcon);
        QFETCH(bool, change);
        QFETCH(bool, dialogBeneath);
        Utils::setPopupOpen(dialogBeneath); // the cassette comment dialog beneath holds it
        QStringList got;
        QPointer<PadDialog> dialog = openSingle(SingleNumPadType::piecesNumPad, "Add Pieces", "2", &got);
        if (change)
            QTest::mouseClick(findIn(dialog, "numPadKey_5"), Qt::LeftButton);
        if (byIcon)
            QTest::mouseClick(findIn(dialog, "numPadClose"), Qt::LeftButton);
        else
            press(Qt::Key_Escape);
        // The pad may be hidden first and deleted later, so both states count as closed.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(got.isEmpty());
        QCOMPARE(snackBar(), change ? QString("Changes Discarded") : QString());
        // The pad must put the popup flag back to what it was on opening, not simply clear it,
        // since a dialog beneath may still rely on it.
        QCOMPARE(Utils::isPopupOpen(), dialogBeneath);
        // The flag was set by hand with no real dialog behind it, and cleanup() does not reset it.
        // Left set, it would carry over into the next row.
        Utils::setPopupOpen(false);
    }

    // A label scanned into an open pad is no count: the Enter that ends the code submits nothing
    // and the pad stays open (the field keeps what its filter let through). A person's Enter a
    // moment later submits as usual.
    void aScansEnterSubmitsNothing_data()
    {
        QTest::addColumn<QString>("pad");
        QTest::newRow("cores") << "cores";
        QTest::newRow("volume") << "volume";
        QTest::newRow("dimensions") << "dimensions";
        QTest::newRow("core length") << "length";
        QTest::newRow("cores picker's pad") << "picker";
    }
    void aScansEnterSubmitsNothing()
    {
        QFETCH(QString, pad);
        QStringList got;
        Dimensions dimensions;
        FakeGrossingForm form;
        // The common base type lets one pointer hold either a pad or the picker, and watch()
        // accepts it as it is.
        QPointer<KeyedRoute> dialog;
        if (pad == "cores") {
            dialog = openSingle(SingleNumPadType::coresNumPad, "Cores", "2", &got);
        } else if (pad == "volume") {
            dialog = openSingle(SingleNumPadType::volumeNumPad, "Volume", "", &got);
        } else if (pad == "dimensions") {
            dialog = openDimensions(form, 0, &dimensions);
        } else if (pad == "length") {
            dialog = LengthNumpadPopup::showInDialog(window.get(), "", [&](const QString& v) { got << v; });
            QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "lengthPadField"));
        } else {
            // With an empty option list the picker shows the number pad inside itself. The field
            // appears only after the list has been answered, hence the two waits: first for the
            // field, then for its focus.
            dialog = new CoresPopUp(window.get(), "cores", options({}), QString("2"), &form);
            dialog->showRoute();
            QTRY_VERIFY(findIn<QLineEdit>(dialog, "numPadField"));
            QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "numPadField"));
        }
        Closed closed = watch(dialog);
        // The pads report through three different ways: a list of strings, the dimensions result
        // and the fake form. A submission through any of them counts.
        const auto submitted = [&] {
            return !got.isEmpty() || dimensions.count != -1 || !form.cores.isEmpty();
        };

        test::wedgeScan(QApplication::focusWidget(), "S24-00123", test::WedgeStyle::plain, clock.nowMs());
        // Runs whatever the scan may have queued, so that a close that should not happen shows up
        // in the checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!closed.done());
        QVERIFY(!submitted());
        QVERIFY(Utils::isPopupOpen());

        // The pad and its contents are unchanged and only the time before Enter differs, so this
        // proves that the key was ignored for its timing and that the pad still works after a
        // scan.
        enterByHand();
        QTRY_VERIFY(closed.done());
        QVERIFY(submitted());
    }

    void enterOnFocusedCloseIconCloses()
    {
        QStringList got;
        QPointer<PadDialog> dialog = openSingle(SingleNumPadType::coresNumPad, "Cores", "3", &got);
        // With the focus on a button, Enter has to act on that button. The pad's own Enter
        // handling must not submit the 3 first.
        findIn(dialog, "numPadClose")->setFocus();
        enterByHand();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(got.isEmpty()); // closed, not submitted
    }

    void tabBringsFocusBackAndCoveredPadIgnoresKeys()
    {
        QStringList got;
        QPointer<PadDialog> dialog = openSingle(SingleNumPadType::cassetteNumPad, "Cassettes", "3", &got);
        auto* field = findIn<QLineEdit>(dialog, "numPadField");
        field->clearFocus();
        // Qt may leave no widget focused or hand the focus to the dialog itself. In both cases
        // press() sends Tab to the dialog, which then puts the focus back in the field.
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == dialog);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        press(Qt::Key_Tab); // from the field, Tab goes on normally
        QCOMPARE(QApplication::focusWidget(), findIn(dialog, "numPadDone"));

        // A popup over the pad: keys that reach the pad's widgets are not the pad's to act on.
        CommonPopupOptions over{"Over the pad", {}, {}, CommonPopupType::info, true, {}};
        // If the popup cleared the flag on closing, the flag would read false while the pad is
        // still open, and the check after closeWith() would fail.
        over.clearPopupOpenOnClose = false; // as callers open a popup over another dialog
        auto* popup = new CommonPopup(window.get(), over);
        popup->showRoute();
        QTRY_COMPARE(topRoute(), popup);
        // Sent straight to the covered field on purpose; press() would pick the focused widget
        // instead and might never reach the pad.
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QVERIFY(got.isEmpty());
        popup->closeWith(std::nullopt);
        QTRY_COMPARE(topRoute(), dialog.data());
        QVERIFY(Utils::isPopupOpen());
        // The focus is put back by hand, so the last step shows only that the pad accepts Enter
        // again once it is the top route.
        field->setFocus();
        enterByHand();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(got, QStringList{"3"});
    }

    void dimensionsNavigateAndAdd()
    {
        FakeGrossingForm form;
        form.count = "3";
        Dimensions out;
        // The form has 3 fragments and index 2 is the last, so there is a previous one, no next
        // one, and a button to add a fourth. Only lengths are given; breadths and heights start
        // empty.
        QPointer<PadDialog> dialog = openDimensions(form, 2, &out, false, false, {"1", "2", "3"});
        QCOMPARE(findIn<QLabel>(dialog, "numPadTitle")->text(), QString("Dimensions for Fragment 3 (cm)"));
        QVERIFY(findIn(dialog, "numPadPrevious")->isVisible());
        QVERIFY(!findIn(dialog, "numPadNext")->isVisible());
        QVERIFY(findIn(dialog, "numPadAddFragment")->isVisible());
        QCOMPARE(findIn<QLineEdit>(dialog, "numPadField_length")->text(), QString("3"));
        saveScreenshot("number-pad-dimensions");

        QTest::mouseClick(findIn(dialog, "numPadAddFragment"), Qt::LeftButton);
        QCOMPARE(findIn<QLabel>(dialog, "numPadTitle")->text(), QString("Dimensions for Fragment 4 (cm)"));
        QCOMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "numPadField_length"));
        type("4.5");
        // Each column has its own keys, which type into that column's field whichever field had
        // the focus. The clicks 2, point, point, 5 give "2.5".
        QTest::mouseClick(findIn(dialog, "numPadKey_breadth_2"), Qt::LeftButton);
        QTest::mouseClick(findIn(dialog, "numPadKey_breadth_dot"), Qt::LeftButton);
        QTest::mouseClick(findIn(dialog, "numPadKey_breadth_dot"), Qt::LeftButton); // one point only
        QTest::mouseClick(findIn(dialog, "numPadKey_breadth_5"), Qt::LeftButton);
        // Leaving fragment 4 must store its values, since Done is pressed while fragment 3 is
        // showing and the result has to contain both.
        QTest::mouseClick(findIn(dialog, "numPadPrevious"), Qt::LeftButton);
        QCOMPARE(findIn<QLineEdit>(dialog, "numPadField_length")->text(), QString("3"));
        QVERIFY(findIn(dialog, "numPadNext")->isVisible());
        QTest::mouseClick(findIn(dialog, "numPadDone"), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // The new count comes from the pad itself: the fake form still answers "3" because the pad
        // only reads from it.
        QCOMPARE(out.count, 4);
        QCOMPARE(out.lengths.mid(0, 4), (QStringList{"1", "2", "3", "4.5"}));
        QCOMPARE(out.breadths.at(3), QString("2.5"));
        // The pad pads its lists out to ten entries, its largest number of fragments, however many
        // are in use. Callers have to take the count to know how many matter, as the mid() call
        // above does.
        QCOMPARE(out.lengths.size(), 10);
        QVERIFY(!Utils::isPopupOpen());
    }

    void dimensionsWithMultipleCountAndTheTenthFragment()
    {
        FakeGrossingForm form;
        form.count = "Multiple";
        Dimensions out;
        // Navigation is hidden by the argument, so none of the three buttons may show. The word
        // "Multiple" is not a number, and the pad submits a count of 1 for it.
        QPointer<PadDialog> dialog = openDimensions(form, 0, &out, true);
        for (const char* name : {"numPadPrevious", "numPadNext", "numPadAddFragment"})
            QVERIFY(!findIn(dialog, name)->isVisible());
        findIn<QWidget>(dialog, "numPadField_length")->clearFocus();
        press(Qt::Key_Tab); // from nothing back to the length field
        QCOMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "numPadField_length"));
        enterByHand();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(out.count, 1);

        form.count = "9";
        // Index 8 is the ninth fragment. One more may be added, and at ten both the add button and
        // the next button must be gone.
        dialog = openDimensions(form, 8, &out);
        QVERIFY(findIn(dialog, "numPadAddFragment")->isVisible());
        QTest::mouseClick(findIn(dialog, "numPadAddFragment"), Qt::LeftButton);
        QCOMPARE(findIn<QLabel>(dialog, "numPadTitle")->text(), QString("Dimensions for Fragment 10 (cm)"));
        QVERIFY(!findIn(dialog, "numPadAddFragment")->isVisible());
        QVERIFY(!findIn(dialog, "numPadNext")->isVisible());
        // Adding an empty fragment changes no value, so Esc closes the pad without a discard
        // message.
        press(Qt::Key_Escape); // unchanged values
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(snackBar(), QString());
    }

    void dimensionsLoneDotsAndDiscard()
    {
        FakeGrossingForm form;
        form.count = "2";
        Dimensions out;
        // Fragment 1 has a lone point as its length and fragment 2 has one as its height. Done
        // checks every fragment, not only the one on view, and reports the height last.
        QPointer<PadDialog> dialog = openDimensions(form, 0, &out, false, false, {".", "1"}, {"1", "."});
        QTest::mouseClick(findIn(dialog, "numPadDone"), Qt::LeftButton);
        QCOMPARE(snackBar(), QString("Enter a valid height value")); // the last message stays
        QVERIFY(test::shownOnTop(screen->currentSnackBar()));        // over the pad, not under it
        QVERIFY(dialog->isVisible());
        QCOMPARE(out.count, -1);
        QTest::mouseClick(findIn(dialog, "numPadClose"), Qt::LeftButton);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!Utils::isPopupOpen());
        QCOMPARE(snackBar(), QString("Enter a valid height value")); // nothing changed: no discard message
    }

    void dimensionsDiscardAndLengthRange()
    {
        FakeGrossingForm form;
        Dimensions out;
        // With a length range the second column is a second length. It keeps its breadth object
        // names, and the height column is not created at all, so the lookups give null instead of
        // a hidden widget.
        QPointer<PadDialog> dialog = openDimensions(form, 0, &out, true, true);
        QCOMPARE(findIn<QLabel>(dialog, "numPadColumnLabel_length")->text(), QString("LENGTH"));
        QCOMPARE(findIn<QLabel>(dialog, "numPadColumnLabel_breadth")->text(), QString("LENGTH"));
        QVERIFY(!findIn<QWidget>(dialog, "numPadColumnLabel_height"));
        QVERIFY(!findIn<QWidget>(dialog, "numPadField_height"));
        saveScreenshot("number-pad-length-range");
        QTest::mouseClick(findIn(dialog, "numPadKey_breadth_7"), Qt::LeftButton);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(snackBar(), QString("Changes Discarded"));
        QCOMPARE(out.count, -1);
    }

    void coreLengthPad()
    {
        QStringList got;
        QPointer<PadDialog> dialog =
            LengthNumpadPopup::showInDialog(window.get(), "", [&](const QString& v) { got << v; });
        QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "lengthPadField"));
        QVERIFY(Utils::isPopupOpen()); // a scan must not reach the grossing screen beneath
        // Done appears only once the value has changed, yet Enter submits even an unchanged value.
        QVERIFY(!findIn(dialog, "lengthPadDone")->isVisible());
        enterByHand(); // unchanged still submits
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(got, QStringList{""});
        QVERIFY(!Utils::isPopupOpen());

        dialog = LengthNumpadPopup::showInDialog(window.get(), "", [&](const QString& v) { got << v; });
        QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "lengthPadField"));
        // One backspace is enough to leave the field empty before the 1, so the two leading points
        // can't both have been kept. After a digit, two points in a row stay, giving "1..5", and
        // the comma starts the next value.
        for (const char* key : {"dot", "dot", "back", "1", "dot", "dot", "5", "comma", "2"})
            QTest::mouseClick(findIn(dialog, QString("lengthPadKey_") + key), Qt::LeftButton);
        QCOMPARE(findIn<QLineEdit>(dialog, "lengthPadField")->text(), QString("1..5,2"));
        QVERIFY(findIn(dialog, "lengthPadDone")->isVisible());
        // The letter is dropped and the rest is kept, so typed text passes the same rule as the
        // clicked keys.
        type(",x3");
        QCOMPARE(findIn<QLineEdit>(dialog, "lengthPadField")->text(), QString("1..5,2,3"));
        saveScreenshot("core-length-pad");
        findIn<QWidget>(dialog, "lengthPadField")->clearFocus(); // the field takes the focus back
        QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(dialog, "lengthPadField"));
        findIn(dialog, "lengthPadDone")->setFocus();
        press(Qt::Key_Escape); // nothing while Done has the focus
        QVERIFY(dialog->isVisible());
        QCOMPARE(snackBar(), QString());
        findIn<QWidget>(dialog, "lengthPadField")->setFocus();
        press(Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(snackBar(), QString("Changes Discarded"));
        // The single entry is still the one submitted by the first pad; the discarded value added
        // nothing.
        QCOMPARE(got, QStringList{""}); // not handed back
        QVERIFY(!Utils::isPopupOpen());
    }

    void coresPickerEmptyListShowsPad()
    {
        FakeGrossingForm form;
        // With no options to choose from, the picker shows the pad in its own window instead of
        // opening a second dialog. The value then goes to the form and also becomes the result of
        // the picker.
        QPointer<CoresPopUp> picker = new CoresPopUp(window.get(), "cores", options({}), QString("2"), &form);
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_VERIFY(findIn<QLineEdit>(picker, "numPadField"));
        auto* field = findIn<QLineEdit>(picker, "numPadField");
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->text(), QString("2"));
        QCOMPARE(findIn<QLabel>(picker, "numPadTitle")->text(), QString("Cores"));
        saveScreenshot("cores-picker-direct-pad");
        QTest::mouseClick(findIn(picker, "numPadKey_5"), Qt::LeftButton);
        QTest::mouseClick(findIn(picker, "numPadDone"), Qt::LeftButton);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("5"));
        QCOMPARE(form.cores, QStringList{"5"});
        QVERIFY(!Utils::isPopupOpen());
    }

    // "others" in any case opens the pad over the picker; a value closes exactly both.
    void coresPickerOthers_data()
    {
        QTest::addColumn<QString>("others");
        QTest::newRow("others") << "others";
        QTest::newRow("OTHERS") << "OTHERS";
        QTest::newRow("Others") << "Others";
    }
    void coresPickerOthers()
    {
        QFETCH(QString, others);
        // The caller's dialog beneath, as the grossing form's own dialogs would be.
        auto* beneath =
            new CommonPopup(window.get(), {"Grossing form", {}, {}, CommonPopupType::info, false, {}});
        // This dialog sets the popup flag before the picker opens, so the end of the test can
        // check that the picker leaves both the dialog and its flag alone.
        beneath->showRoute();
        FakeGrossingForm form;
        QPointer<CoresPopUp> picker =
            new CoresPopUp(window.get(), "cores", options(keys({"2", "4", others})), QString("4"), &form);
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_COMPARE(picker->optionButtons().size(), 3);
        // The first option takes the focus even though the current value, "4", is the second one.
        QTRY_COMPARE(QApplication::focusWidget(), picker->optionButtons().at(0));
        QCOMPARE(picker->focusedOptionIndex(), 0);
        if (others == "others")
            saveScreenshot("cores-picker");
        QTest::mouseClick(picker->optionButtons().at(2), Qt::LeftButton);
        QPointer<PadDialog> pad = picker->padDialog();
        QVERIFY(pad);
        QTRY_COMPARE(topRoute(), pad.data());
        QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(pad, "numPadField"));
        QCOMPARE(findIn<QLineEdit>(pad, "numPadField")->text(), QString("4"));
        // The current value is selected in the pad, so 0 replaces the 4. Backspace then clears the
        // refused 0 and the typed 7 is the whole value.
        QTest::mouseClick(findIn(pad, "numPadKey_0"), Qt::LeftButton);
        QTest::mouseClick(findIn(pad, "numPadDone"), Qt::LeftButton); // refused
        QCOMPARE(snackBar(), QString("Cores should be greater than 0."));
        QVERIFY(pad->isVisible());
        findIn<QWidget>(pad, "numPadField")->setFocus(); // the click gave Done the focus
        QTest::mouseClick(findIn(pad, "numPadKey_back"), Qt::LeftButton);
        type("7");
        enterByHand();
        QTRY_VERIFY(closed.done());
        QVERIFY(!pad || !pad->isVisible());
        QCOMPARE(closed.get(), QVariant("7"));
        QCOMPARE(form.cores, QStringList{"7"});
        QVERIFY(beneath->isVisible()); // the caller's dialog stays
        QVERIFY(Utils::isPopupOpen()); // and so does its flag
        beneath->closeWith(std::nullopt);
        // The flag clears only now, when the last dialog in the stack closes.
        QTRY_VERIFY(!Utils::isPopupOpen());
    }

    void coresPadClosings_data()
    {
        QTest::addColumn<bool>("byIcon");
        QTest::addColumn<bool>("change");
        // Esc on an unchanged pad is the one way back to the options; the other rows close the
        // picker together with its pad.
        QTest::addColumn<bool>("pickerCloses");
        QTest::addColumn<QString>("message");
        QTest::newRow("icon, unchanged") << true << false << true << "";
        QTest::newRow("icon, changed") << true << true << true << "Changes Discarded";
        QTest::newRow("esc, unchanged") << false << false << false << "";
        QTest::newRow("esc, changed") << false << true << true << "Changes Discarded";
    }
    void coresPadClosings()
    {
        QFETCH(bool, byIcon);
        QFETCH(bool, change);
        QFETCH(bool, pickerCloses);
        QFETCH(QString, message);
        FakeGrossingForm form;
        QPointer<CoresPopUp> picker =
            new CoresPopUp(window.get(), "cores", options(keys({"Others"})), QVariant(6), &form);
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_COMPARE(picker->optionButtons().size(), 1);
        picker->optionButtons().at(0)->click();
        QPointer<PadDialog> pad = picker->padDialog();
        QTRY_COMPARE(QApplication::focusWidget(), findIn<QWidget>(pad, "numPadField"));
        if (change)
            QTest::mouseClick(findIn(pad, "numPadKey_9"), Qt::LeftButton);
        if (byIcon)
            QTest::mouseClick(findIn(pad, "numPadClose"), Qt::LeftButton);
        else
            press(Qt::Key_Escape);
        QTRY_VERIFY(!pad || !pad->isVisible());
        // The next line checks without retrying, because a picker that must stay open gives
        // nothing to wait for. Running the queued events first gives a wrong close the chance to
        // show.
        QCoreApplication::processEvents();
        QCOMPARE(closed.done(), pickerCloses);
        QCOMPARE(snackBar(), message);
        if (!message.isEmpty()) // over whatever is still open: the picker, or the window
            QVERIFY(test::shownOnTop(screen->currentSnackBar()));
        QVERIFY(form.cores.isEmpty());
        QCOMPARE(Utils::isPopupOpen(), !pickerCloses); // set while the picker is still open
        if (pickerCloses) {
            QCOMPARE(closed.get(), QVariant(6)); // the current value, as it was given
            return;
        }
        // Only the row with Esc on an unchanged pad gets here. A second Esc now reaches the
        // picker, which closes with the current value.
        QTRY_COMPARE(topRoute(), picker.data());
        press(Qt::Key_Escape);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant(6));
        QVERIFY(!Utils::isPopupOpen());
    }

    void coresPickerOptionCloseIconAndTab()
    {
        FakeGrossingForm form;
        QPointer<CoresPopUp> picker =
            new CoresPopUp(window.get(), "cores", options(keys({"1", "2"})), QString("1"), &form);
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_COMPARE(picker->optionButtons().size(), 2);
        QTRY_COMPARE(picker->focusedOptionIndex(), 0);
        picker->optionButtons().at(0)->clearFocus();
        // -1 means that no option has the focus, which is also the case when the close icon has
        // it.
        QTRY_COMPARE(picker->focusedOptionIndex(), -1);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), picker->optionButtons().at(0));
        QCOMPARE(picker->focusedOptionIndex(), 0);
        findIn(picker, "pickerClose")->setFocus();
        QCOMPARE(picker->focusedOptionIndex(), -1);
        // Enter on the close icon closes the picker with the current value "1", so cancelling
        // gives the caller back what it had.
        enterByHand();
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("1"));

        picker = new CoresPopUp(window.get(), "cores", options(keys({"1", "2"})), QString("1"), &form);
        picker->showRoute();
        // A new watch is needed for the second picker: the old state already reads as done and
        // would let the wait below pass at once.
        closed = watch(picker);
        QTRY_COMPARE(picker->optionButtons().size(), 2);
        QTest::mouseClick(picker->optionButtons().at(1), Qt::LeftButton);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("2"));
        QVERIFY(form.cores.isEmpty()); // an option is returned, not sent
        QVERIFY(!Utils::isPopupOpen());
    }

    void optionPickerOthersField_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("field");
        QTest::newRow("container anatomic site") << "container anatomic site" << true;
        QTest::newRow("CONTAINER Anatomic Site") << "CONTAINER Anatomic Site" << true;
        QTest::newRow("fixative") << "fixative" << false;
    }
    void optionPickerOthersField()
    {
        QFETCH(QString, heading);
        QFETCH(bool, field);
        QPointer<RadioPopup> picker = new RadioPopup(
            window.get(), heading, options(keys({"Left", "Right", "Others"})), QString("Right"));
        picker->showRoute();
        Closed closed = watch(picker);
        // Waits for at least two options and not for an exact number, because the two kinds of
        // heading are not required to show the same number of buttons.
        QTRY_VERIFY(picker->optionButtons().size() >= 2);
        QCOMPARE(findIn<QLabel>(picker, "pickerHeading")->text(), heading);
        auto* others = findIn<QLineEdit>(picker, "pickerOthersField");
        // The text field exists only for the one heading, compared without regard to case. Under
        // any other heading "Others" is an ordinary option that closes the picker.
        QCOMPARE(others != nullptr, field);
        if (!field) {
            QTest::mouseClick(picker->optionButtons().at(2), Qt::LeftButton);
            QTRY_VERIFY(closed.done());
            QCOMPARE(closed.get(), QVariant("Others"));
            QVERIFY(!Utils::isPopupOpen());
            return;
        }
        QPushButton* right = picker->optionButtons().at(1);
        QVERIFY(right->styleSheet().contains("background: #005a9e")); // the current value is filled
        QVERIFY(!findIn(picker, "pickerOthersDone")->isVisible());
        QTest::mouseClick(others, Qt::LeftButton);
        QTRY_VERIFY(findIn(picker, "pickerOthersDone")->isVisible());
        QVERIFY(!right->styleSheet().contains("background: #005a9e")); // no option looks selected
        others->setFocus();
        enterByHand();
        QCOMPARE(snackBar(), QString("Plase enter the others value."));
        // Both ways of confirming must refuse an empty field: Enter just before, and the Done
        // button here. The picker stays open each time.
        QTest::mouseClick(findIn(picker, "pickerOthersDone"), Qt::LeftButton);
        QVERIFY(picker->isVisible());
        others->setFocus();
        type(" ");
        QCOMPARE(others->text(), QString()); // no leading blank
        type("~");
        // The character is é, outside ASCII. It is sent as the text of a key event because
        // keyClicks() works out its keys from ASCII characters. Like "~", it must be refused.
        QTest::sendKeyEvent(QTest::KeyAction::Click, others, Qt::Key_unknown, QString(QChar(0xE9)), {});
        QCOMPARE(others->text(), QString());
        // The blank inside the text is kept; only a blank at the start was refused above.
        type("Left ovary");
        QCOMPARE(others->text(), QString("Left ovary"));
        saveScreenshot("option-picker-others");
        QTest::mouseClick(findIn(picker, "pickerOthersDone"), Qt::LeftButton);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("Left ovary"));
        QVERIFY(!Utils::isPopupOpen());
    }

    // A paste keeps what the field's rule allows of it, as typing would, rather than nothing.
    void aPasteKeepsWhatTheRuleAllows_data()
    {
        QTest::addColumn<QString>("field"); // "volume" pad or the picker's "others"
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // The expected text is "12.5" and not "12.53": the digit behind the refused point is lost
        // too.
        QTest::newRow("volume, a second dot") << "volume"
                                              << "12.5.3"
                                              << "12.5";
        // Only the dash is dropped. The blanks on either side of it both stay, which is why the
        // expected text has two in a row.
        QTest::newRow("others, a dash from a document")
            << "others" << QString::fromUtf16(u"Left ovary \u2013 lateral") << "Left ovary  lateral";
    }
    void aPasteKeepsWhatTheRuleAllows()
    {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QLineEdit* edit = nullptr;
        // A pad and a picker share only the widget base here, and the guarded pointer lets the
        // last check cope with a dialog that has already deleted itself.
        QPointer<QWidget> shown;
        QStringList submitted;
        if (field == "volume") {
            shown = openSingle(SingleNumPadType::volumeNumPad, "Gross Description", "", &submitted);
            edit = findIn<QLineEdit>(shown, "numPadField");
        } else {
            auto* picker = new RadioPopup(window.get(), "container anatomic site",
                                          options(keys({"Left", "Right", "Others"})), QString("Right"));
            picker->showRoute();
            shown = picker;
            QTRY_VERIFY(findIn<QLineEdit>(picker, "pickerOthersField"));
            edit = findIn<QLineEdit>(picker, "pickerOthersField");
            QTest::mouseClick(edit, Qt::LeftButton);
        }
        QVERIFY(edit);
        edit->setFocus();
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), kept);
        // The clipboard belongs to the whole application, so it is emptied to keep the pasted text
        // out of later tests.
        QApplication::clipboard()->clear();
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!shown || !shown->isVisible());
    }

    void optionPickerMessages_data()
    {
        QTest::addColumn<int>("source"); // 0 empty, 1 error with text, 2 nothing
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << 0 << "No Options Found!";
        QTest::newRow("failing source") << 1 << "Server unavailable";
        QTest::newRow("no list, no error") << 2 << "Something Went Wrong!";
    }
    void optionPickerMessages()
    {
        QFETCH(int, source);
        QFETCH(QString, message);
        // The three sources differ in kind: a list without entries, an exception and no list at
        // all. The exception is stored in the task and raised again where the picker awaits it,
        // and its text becomes the message shown.
        RadioOptionSource getOptions = [source]() -> QCoro::Task<std::optional<QList<RadioPopUpOption>>> {
            if (source == 1)
                throw std::runtime_error("Server unavailable");
            if (source == 2)
                co_return std::nullopt;
            co_return QList<RadioPopUpOption>{};
        };
        QPointer<RadioPopup> picker = new RadioPopup(window.get(), "Fixative", getOptions, QVariant());
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_VERIFY(findIn<QLabel>(picker, "pickerMessage"));
        QCOMPARE(findIn<QLabel>(picker, "pickerMessage")->text(), message);
        QVERIFY(findIn<QWidget>(picker, "pickerClose")->isVisible());
        if (source == 0)
            saveScreenshot("option-picker-no-options");
        press(Qt::Key_Escape);
        QTRY_VERIFY(closed.done());
        // The picker was opened with no current value, so closing it gives an invalid QVariant
        // back.
        QVERIFY(!closed.get().isValid());
        QVERIFY(!Utils::isPopupOpen());
    }

    // Closed while its source still runs: the late answer finds no picker and nothing breaks.
    void optionPickerClosedWhileLoading()
    {
        const QList<RadioPopUpOption> late = keys({"Late"});
        // Shared between the test and the coroutine, so that the test can see the source finish
        // after the picker itself has gone.
        auto answered = std::make_shared<bool>(false);
        RadioOptionSource slow = [late, answered]() -> QCoro::Task<std::optional<QList<RadioPopUpOption>>> {
            // The delay is long enough for the test to see the loading state and press Esc before
            // the answer comes.
            co_await QCoro::sleepFor(std::chrono::milliseconds(60));
            *answered = true;
            co_return late;
        };
        QPointer<RadioPopup> picker = new RadioPopup(window.get(), "Fixative", slow, QString("Formalin"));
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_VERIFY(findIn<QWidget>(picker, "pickerLoading"));
        QTRY_COMPARE(topRoute(), picker.data());
        press(Qt::Key_Escape);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("Formalin"));
        // The picker must really be deleted and not just hidden, or the late answer would still
        // find it and the test would prove nothing.
        QTRY_VERIFY(!picker);
        QTRY_VERIFY(!Utils::isPopupOpen());
        QTRY_VERIFY(*answered); // the late answer lands inside this test, not after the last one
        // The flag is set before the coroutine returns its list, so a little more time is given
        // for whatever follows the answer to run within this test.
        test::settle(20);
    }

    void optionPickerEscapeWithEnterHeld()
    {
        QPointer<RadioPopup> picker =
            new RadioPopup(window.get(), "Colour", options(keys({"Red", "Blue"})), QString("Blue"));
        picker->showRoute();
        Closed closed = watch(picker);
        QTRY_COMPARE(QApplication::focusWidget(), picker->optionButtons().value(0));
        saveScreenshot("option-picker");
        QApplication::focusWidget()->clearFocus(); // Enter on an option would pick it
        // With the focus cleared, the events go to the route itself. The same target is kept for
        // all three, so that press, Esc and release arrive at one widget.
        QWidget* focus = topRoute();
        QTest::keyPress(focus, Qt::Key_Return);
        // Esc comes while Enter is still down and must be ignored. After the release the same key
        // closes the picker as usual, which shows that the held key was the reason.
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::keyRelease(focus, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(picker && picker->isVisible());
        QVERIFY(Utils::isPopupOpen());
        press(Qt::Key_Escape);
        QTRY_VERIFY(closed.done());
        QCOMPARE(closed.get(), QVariant("Blue"));
        QVERIFY(!Utils::isPopupOpen());
    }
};

// Supplies main() with a QApplication, which widgets need. As the class with Q_OBJECT is defined
// in this source file, its moc output has to be included after it.
QTEST_MAIN(TestNumpads)
#include "tst_numpads.moc"
