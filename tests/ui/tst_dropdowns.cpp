// The searchable dropdown and the search field, driven through their real widgets.
#include "ManualReplies.h"
#include "TestSupport.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

void press(int key)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, Qt::Key(key));
}

QWidget* labelFor(const QVariant& item, QWidget* parent)
{
    auto* label = new QLabel(item.toString(), parent);
    label->setContentsMargins(8, 8, 8, 8);
    return label;
}

// A window with a dropdown at `top` and a button after it in the focus chain.
struct Page {
    QWidget window;
    CustomDropdown* dropdown = nullptr;
    QPushButton* after = nullptr;
    QVariantList chosen;

    Page(CustomDropdown::Options options, int top = 20, QSize size = QSize(600, 800))
    {
        window.resize(size);
        options.buildSuggestion = labelFor;
        options.onSelected = [this](const QVariant& item) { chosen.append(item); };
        if (options.fieldConfiguration.objectName.isEmpty())
            options.fieldConfiguration.objectName = "picker";
        dropdown = new CustomDropdown(std::move(options), &window);
        dropdown->setGeometry(20, top, 300, 40);
        after = new QPushButton("after", &window);
        after->setObjectName("after");
        after->setGeometry(20, 5, 100, 10);
        window.show();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    QLineEdit* field() { return dropdown->lineEdit(); }
    SuggestionsList* list() { return dropdown->suggestionsBox().list(); }
    bool open() { return dropdown->suggestionsBox().isOpened(); }
    QWidget* focusedRow()
    {
        auto* row = qobject_cast<SuggestionRow*>(QApplication::focusWidget());
        return row;
    }
};

CustomDropdown::Options optionsFrom(test::ManualReplies& source)
{
    CustomDropdown::Options o;
    o.fetchSuggestions = source.source();
    return o;
}

} // namespace

class TestDropdowns : public QObject {
    Q_OBJECT
private slots:
    // Up and Down walk the rows, Enter chooses, Esc closes then lets go of the focus, Tab
    // closes and moves on.
    void keyboard()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        source.immediate = {"Alpha", "Beta", "Gamma"};
        Page page(optionsFrom(source));
        QVERIFY(page.ready());

        page.field()->setFocus();
        QTRY_VERIFY(page.open());
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::rows);
        QCOMPARE(page.list()->rows().size(), 3);

        for (int i = 0; i < 4; ++i)
            press(Qt::Key_Down);
        QCOMPARE(page.list()->keyboardPosition(), 2);
        QCOMPARE(page.focusedRow(), page.list()->rows().at(2));
        QVERIFY(page.open()); // a row holding the focus keeps the box open
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Up);
        QCOMPARE(page.list()->keyboardPosition(), -1);
        QVERIFY(page.field()->hasFocus());

        // Left and Right are swallowed while rows show: the caret stays.
        page.field()->setText("xyz");
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::rows);
        page.field()->setCursorPosition(1);
        press(Qt::Key_Right);
        QCOMPARE(page.field()->cursorPosition(), 1);

        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(page.chosen, QVariantList({"Alpha"}));
        QVERIFY(!page.open());
        QVERIFY(!page.field()->hasFocus());
        QCOMPARE(page.field()->text(), QString("xyz")); // the caller writes the choice, not the box

        page.field()->setFocus();
        QTRY_VERIFY(page.open());
        press(Qt::Key_Escape);
        QVERIFY(!page.open());
        QVERIFY(page.field()->hasFocus());
        press(Qt::Key_Escape);
        QVERIFY(!page.field()->hasFocus());

        page.field()->setText("   ");
        page.field()->setFocus();
        QTRY_VERIFY(page.open());
        press(Qt::Key_Tab);
        QCOMPARE(page.field()->text(), QString());
        QVERIFY(!page.open());
        QVERIFY(!page.field()->hasFocus());
    }

    // While the loading view shows, Left and Right move the caret as usual.
    void arrowsMoveTheCaretWhileLoading()
    {
        test::ManualReplies source;
        Page page(optionsFrom(source));
        QVERIFY(page.ready());
        page.field()->setText("abc");
        page.field()->setFocus();
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::loading);
        page.field()->setCursorPosition(1);
        press(Qt::Key_Right);
        QCOMPARE(page.field()->cursorPosition(), 2);
        source.answer(0, {});
    }

    // With too short a text nothing is fetched and the empty view shows; an empty text draws
    // no box at all.
    void minimumCharacters()
    {
        test::ManualReplies source;
        auto options = optionsFrom(source);
        options.minimumCharacters = 3;
        Page page(options);
        QVERIFY(page.ready());
        page.field()->setFocus();
        QTRY_VERIFY(page.open());
        QTest::keyClicks(page.field(), "AB");
        // Nothing to observe: past the debounce a look-up would have been asked for.
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QVERIFY(source.calls.isEmpty());
        QCOMPARE(page.list()->view(), SuggestionsList::View::noItems);
        QVERIFY(page.dropdown->suggestionsBox().overlay()->isVisible());
        page.field()->clear();
        QCOMPARE(page.list()->view(), SuggestionsList::View::nothing);
        QVERIFY(!page.dropdown->suggestionsBox().overlay()->isVisible());
    }

    // A key the field's filter drops changes no text: it fetches nothing, not even for the
    // short text left behind.
    void droppedKeyFetchesNothing()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        auto options = optionsFrom(source);
        options.minimumCharacters = 3;
        options.fieldConfiguration.inputFormatters.steps.append(
            [](const QString& text) { return text.trimmed().isEmpty() ? QString() : text; });
        options.fieldConfiguration.inputFormatters.steps.append([](const QString& text) {
            QString digits;
            for (QChar c : text)
                if (c.isDigit() || c.isSpace())
                    digits.append(c);
            return digits;
        });
        Page page(options);
        QVERIFY(page.ready());
        page.field()->setFocus();
        QTRY_VERIFY(page.open());
        QTest::keyClicks(page.field(), "12x");
        QCOMPARE(page.field()->text(), QString("12"));
        // Nothing to observe: past the debounce a look-up would have been asked for.
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QVERIFY(source.calls.isEmpty());
        page.field()->clear();
        QTest::keyClicks(page.field(), "   ");
        QCOMPARE(page.field()->text(), QString());
        // Nothing to observe: past the debounce a look-up would have been asked for.
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QVERIFY(source.calls.isEmpty());
        QTest::keyClicks(page.field(), "123");
        QTRY_COMPARE(source.calls, QStringList({"123"}));
    }

    // Keeping suggestions while loading: the first fetch shows the empty view, later ones keep
    // the rows on screen.
    void keepSuggestionsWhileLoading()
    {
        test::ManualReplies source;
        auto options = optionsFrom(source);
        options.keepSuggestionsWhileLoading = true;
        Page page(options);
        QVERIFY(page.ready());
        page.field()->setText("a");
        page.field()->setFocus();
        QTRY_COMPARE(source.calls.size(), 1);
        QCOMPARE(page.list()->view(), SuggestionsList::View::noItems);
        source.answer(0, {"one"});
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::rows);
        QTest::keyClicks(page.field(), "b");
        QTRY_COMPARE(source.calls.size(), 2);
        QCOMPARE(page.list()->view(), SuggestionsList::View::rows);
        source.answer(1, {"one", "two"});
        QTRY_COMPARE(page.list()->rows().size(), 2);
    }

    // Low in the window with flipping on, the box opens upwards, its bottom edge 5 above the
    // field, the first suggestion next to the field.
    void opensUpwardsWhenCramped()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        source.immediate = {"first", "second"};
        auto options = optionsFrom(source);
        options.flipWhenCramped = true;
        options.reverseListWhenUp = true;
        Page page(options, 740);
        QVERIFY(page.ready());
        page.field()->setFocus();
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::rows);
        QCOMPARE(page.dropdown->suggestionsBox().direction(), dropdown::Direction::up);
        QFrame* box = page.dropdown->suggestionsBox().overlay();
        QTRY_COMPARE(box->geometry().bottom() + 1, 740 - 5);
        const auto rows = page.list()->rows();
        QVERIFY(rows.at(0)->mapTo(box, QPoint()).y() > rows.at(1)->mapTo(box, QPoint()).y());
    }

    // A read-only picker opens on a click and ignores typing; a press outside it empties a
    // blank text and takes the focus away.
    void hideKeyboardAndPressOutside()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        source.immediate = {"Lab A"};
        auto options = optionsFrom(source);
        options.hideKeyboard = true;
        options.closeOnFocusLoss = false;
        Page page(options);
        QVERIFY(page.ready());
        QTest::mouseClick(page.field(), Qt::LeftButton);
        QTRY_VERIFY(page.open());
        QTest::keyClicks(page.field(), "typed");
        QCOMPARE(page.field()->text(), QString());

        page.field()->setText("  ");
        QTest::mouseClick(&page.window, Qt::LeftButton, {}, QPoint(500, 700));
        QCOMPARE(page.field()->text(), QString());
        QVERIFY(!page.field()->hasFocus());
        QVERIFY(!page.open());
    }

    // A wide minimum and finite maximum width give the box their mean width.
    void boxWidthFromDecoration()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        source.immediate = {"x"};
        auto options = optionsFrom(source);
        options.decoration.minWidth = 400;
        options.decoration.maxWidth = 500;
        Page page(options);
        QVERIFY(page.ready());
        page.field()->setFocus();
        QTRY_COMPARE(page.list()->view(), SuggestionsList::View::rows);
        QTRY_COMPARE(page.dropdown->suggestionsBox().overlay()->width(), 450);
    }

    void searchFieldShowsResultsAndClosesOnOutsidePress()
    {
        test::ManualReplies source;
        QWidget window;
        window.resize(600, 800);
        DynamicSearchField::Options o;
        o.hintText = "Search Location";
        o.emptyText = "No matching locations";
        o.minimumQueryLength = 3;
        o.searchItems = source.source();
        QVariantList chosen;
        o.onItemSelected = [&](const QVariant& item) { chosen.append(item); };
        auto* field = new DynamicSearchField(o, &window);
        field->setGeometry(20, 20, 300, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QTest::keyClicks(field->lineEdit(), "Nor");
        QTRY_COMPARE(source.calls, QStringList({"Nor"}));
        QTRY_VERIFY(field->overlay() && field->overlay()->isVisible());
        QVERIFY(field->overlay()->findChild<QWidget*>("searchPlaceholder"));
        source.answer(0, {"North Lab", "Northwest Lab"});
        QTRY_VERIFY(field->overlay() && field->overlay()->findChild<QPushButton*>("searchResult1"));
        QTest::mouseClick(field->overlay()->findChild<QPushButton*>("searchResult1"), Qt::LeftButton);
        QCOMPARE(chosen, QVariantList({"Northwest Lab"}));
        QTRY_VERIFY(!field->overlay());
        QVERIFY(!field->lineEdit()->hasFocus());

        // A query that finds nothing shows the caller's text; a failure the fixed one.
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(field->lineEdit(), "x");
        QTRY_COMPARE(source.calls.size(), 2);
        source.answer(1, {});
        QTRY_VERIFY(field->overlay() && field->overlay()->findChild<QLabel*>("searchEmpty"));
        QCOMPARE(field->overlay()->findChild<QLabel*>("searchEmpty")->text(),
                 QString("No matching locations"));
        QTest::keyClicks(field->lineEdit(), "y");
        QTRY_COMPARE(source.calls.size(), 3);
        source.fail(2, "down");
        QTRY_VERIFY(field->overlay() && field->overlay()->findChild<QLabel*>("searchError"));
        QCOMPARE(field->overlay()->findChild<QLabel*>("searchError")->text(), DynamicSearchField::kErrorText);

        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(500, 700));
        QVERIFY(!field->overlay());
        QVERIFY(!field->lineEdit()->hasFocus());
    }

    // The open list keeps its place by the field when the field moves (an enclosing list
    // scrolls).
    void searchListFollowsItsField()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        source.immediate = {"North Lab", "Northwest Lab", "Norway Lab"};
        QWidget window;
        window.resize(600, 800);
        auto* holder = new QWidget(&window);
        holder->setGeometry(0, 0, 600, 800);
        DynamicSearchField::Options o;
        o.searchItems = source.source();
        auto* field = new DynamicSearchField(o, holder);
        field->setGeometry(20, 700, 300, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::keyClicks(field->lineEdit(), "Nor");
        QTRY_VERIFY(field->overlay() && field->overlay()->findChild<QPushButton*>("searchResult2"));
        // Opened upwards, 3 × 48 + 4 above the field's top.
        QTRY_COMPARE(field->overlay()->y(), 700 - 148);

        holder->move(0, -100);
        QTRY_COMPARE(field->overlay()->y(), 600 - 148);
        QCOMPARE(field->overlay()->x(), 20);
    }

    // The style decodes its standard icons from files each time it is asked: a screen built
    // on every scan with a search field asks only once in the run, and still shows the icons.
    void searchFieldsAskTheStyleForIconsOnce()
    {
        struct CountingStyle : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            mutable int asked = 0;
            QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                               const QWidget* widget) const override
            {
                ++asked;
                return QProxyStyle::standardIcon(which, option, widget);
            }
        };
        const QString before = QApplication::style()->name();
        auto* counting = new CountingStyle(QStyleFactory::create(before));
        QApplication::setStyle(counting); // the application owns it from here
        // The next test gets the style back, also when a check below fails.
        const auto restore =
            qScopeGuard([&before] { QApplication::setStyle(QStyleFactory::create(before)); });
        QPixmapCache::clear(); // as in a new run
        {
            QWidget window;
            DynamicSearchField field(DynamicSearchField::Options{}, &window);
        }
        const int afterFirst = counting->asked;
        QVERIFY(afterFirst > 0);
        for (int i = 0; i < 3; ++i) {
            QWidget window;
            DynamicSearchField field(DynamicSearchField::Options{}, &window);
            QVERIFY(!field.findChild<QLabel*>()->pixmap().isNull());
            QVERIFY(!field.findChild<QToolButton*>()->icon().isNull());
        }
        QCOMPARE(counting->asked, afterFirst);
    }
};

QTEST_MAIN(TestDropdowns)
#include "tst_dropdowns.moc"
