/*
 * Checks the shared widget helpers, theme colours, file picking and masked text input against real
 * Qt widgets, with no mock in between. Qt Test runs each private slot as a separate test, and a
 * slot ending in _data supplies the rows that its namesake reads through QFETCH. Widgets are built
 * inside each test and released at its end, so tests share no fixture. The file dialog tests
 * depend on order: a zero timer that will answer the dialog is queued first, then the pick starts
 * and the test waits for its result.
 */
#include "TestSupport.h"
#include "ui/UiTestSupport.h"
#include "utils/widgets/DesktopPlatformFiles.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/MaskLineEditBinder.h"
#include "utils/widgets/ThemeValues.h"
#include "view/widgets/TemplateTextWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Picks by visibility as well as by name, because a dialog that has already answered may still be
// a child of the window. Returns null when none is showing; the timer callbacks use the result
// unchecked, so they must run while a dialog is up.
QFileDialog* shownFileDialog(const QWidget& window)
{
    for (auto* d : window.findChildren<QFileDialog*>("pickFileDialog"))
        if (d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TestSharedWidgets : public QObject {
    Q_OBJECT
private slots:
    void namedColoursAgreeWithTheSvgKeywords()
    {
        const auto& table = Utils::namedColors();
        QStringList qtNames = QColor::colorNames();
        // Qt lists "transparent" among its colour names, but the table is expected to leave it
        // out; keeping it here would make the sizes differ by one.
        qtNames.removeAll("transparent");
        // Equal sizes, together with every Qt name being found below, mean the table holds exactly
        // these names and no extra ones.
        QCOMPARE(table.size(), qtNames.size());
        for (const QString& name : qtNames) {
            QVERIFY2(table.contains(name), qPrintable(name));
            QCOMPARE(Utils::toColor(table.value(name)), QColor::fromString(name));
        }
    }

    // The theme's colours are constants that repeat some named colours' values.
    void themeColoursMatchTheirNames_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("named");
        // Each row pairs a constant with the colour name it must equal, so changing one of the two
        // alone fails the row of that name.
        QTest::newRow("brandBlue") << Theme::brandBlue << ThemeColor::brandBlue;
        QTest::newRow("lightBlue") << Theme::lightBlue << ThemeColor::lightBlue;
        QTest::newRow("borderBlue") << Theme::borderBlue << ThemeColor::borderBlue;
        QTest::newRow("grey") << Theme::grey << ThemeColor::grey;
        QTest::newRow("mandatoryRed") << Theme::mandatoryRed << ThemeColor::mandatoryRed;
        QTest::newRow("brandOrange") << Theme::brandOrange << ThemeColor::brandOrange;
        QTest::newRow("error") << Theme::error << ThemeColor::error;
        QTest::newRow("pressedCard") << Theme::pressedCard << ThemeColor::pressedCard;
    }

    void themeColoursMatchTheirNames()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, named);
        QCOMPARE(colour, QColor::fromString(named));
    }

    void assetsAreDrawn()
    {
        for (const char* asset :
             {"assets/common/Quorvex+_Favicon.svg", "assets/case_assembly/validation_error.svg"}) {
            const QImage image = Utils::svgPixmap(asset, QSize(48, 48), QColor(Qt::white)).toImage();
            bool painted = false;
            // Both loops stop at the first opaque white pixel. The comparison includes alpha, so a
            // picture left transparent does not count as painted.
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x)
                    painted = image.pixelColor(x, y) == QColor(Qt::white);
            QVERIFY2(painted, asset);
        }
        // Drawn pictures are kept: each tint and size of one asset stays its own picture.
        const QString asset = QStringLiteral("assets/common/Quorvex+_Favicon.svg");
        // Collects the distinct colours of fully opaque pixels and drops their alpha byte, so
        // 0xFFFF0000 becomes 0xFF0000. Half-transparent edge pixels are skipped, as they could
        // carry slightly different colour values.
        auto colours = [](const QImage& image) {
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        seen.insert(image.pixel(x, y) & 0xFFFFFF);
            return seen;
        };
        const QImage red = Utils::svgPixmap(asset, QSize(48, 48), QColor(Qt::red)).toImage();
        const QImage blue = Utils::svgPixmap(asset, QSize(48, 48), QColor(Qt::blue)).toImage();
        // A set of exactly one colour shows two things: something was drawn, and nothing kept its
        // own colour or that of another tint.
        QCOMPARE(colours(red), QSet<QRgb>({0xFF0000}));
        QCOMPARE(colours(blue), QSet<QRgb>({0x0000FF}));
        QCOMPARE(Utils::svgPixmap(asset, QSize(20, 24), QColor(Qt::red)).size(), QSize(20, 24));
        // Asks for the first picture again after another tint and another size were drawn, so a
        // kept picture that had been replaced by either would show up here.
        QCOMPARE(Utils::svgPixmap(asset, QSize(48, 48), QColor(Qt::red)).toImage(), red);
    }

    void priorityMarker_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<std::optional<QColor>>("marker");
        QTest::newRow("empty") << "" << std::optional<QColor>();
        QTest::newRow("colour name in capitals") << "STAT|Red" << std::optional<QColor>(QColor(255, 0, 0));
        QTest::newRow("white in any case") << "Routine|WHITE" << std::optional<QColor>();
        // A name that is not known still gives a marker, in black at alpha 0xDD, whereas an empty
        // priority, white, or text without "|" gives none.
        QTest::newRow("unknown colour gets the icon colour")
            << "Rush|brandblue" << std::optional<QColor>(QColor::fromRgba(0xDD000000));
        QTest::newRow("no separator") << "STAT" << std::optional<QColor>();
    }

    void priorityMarker()
    {
        QFETCH(QString, priority);
        QFETCH(std::optional<QColor>, marker);
        std::unique_ptr<QWidget> column(Utils::priorityColor(priority, QMargins(4, 4, 4, 4)));
        auto* circle = column->findChild<QWidget*>("priorityMarker");
        // Presence is compared first, and QCOMPARE leaves the test on failure, so the circle is
        // never null when its size and colour are read.
        QCOMPARE(circle != nullptr, marker.has_value());
        if (marker) {
            QCOMPARE(circle->size(), QSize(18, 18));
            QCOMPARE(circle->property("color").value<QColor>(), *marker);
        }
    }

    void buttonsRunTheirActions()
    {
        // The callbacks capture these counters by reference. They are declared before the widgets
        // and so outlive them.
        int finished = 0;
        int chipped = 0;
        int validations = 0;
        std::unique_ptr<QWidget> finish(Utils::buildFinishButton("Done", [&] { ++finished; }));
        std::unique_ptr<QPushButton> chip(Utils::customChip([&] { ++chipped; }, "Embedded", "12"));
        std::unique_ptr<QToolButton> errors(Utils::svgIconButton([&] { ++validations; }));

        auto* button = finish->findChild<QPushButton*>("finishButton");
        QCOMPARE(button->text(), QString("Done"));
        QCOMPARE(button->size(), QSize(80, 35));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(finished, 1);

        QCOMPARE(chip->findChild<QLabel*>("customChipLabel")->text(), QString("Embedded"));
        QCOMPARE(chip->findChild<QLabel*>("customChipCount")->text(), QString("12"));
        // The chip sits in no layout, so it gets its natural size here before the click, which
        // QTest sends to the widget's centre by default.
        chip->resize(chip->sizeHint());
        QTest::mouseClick(chip.get(), Qt::LeftButton);
        QCOMPARE(chipped, 1);

        QCOMPARE(errors->toolTip(), QString("validation errors"));
        QTest::mouseClick(errors.get(), Qt::LeftButton);
        QCOMPARE(validations, 1);
    }

    // A screen names its chips for its tests; the pill's light-blue fill stays with the new name.
    // A button named from outside text shows its "&" and takes no Alt shortcut from it: a button
    // reads "&" as the mark of its shortcut letter.
    void outsideTextOnAButtonIsShownAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("H&E") << QStringLiteral("H&E recut");
        QTest::newRow("blank after") << QStringLiteral("Skin & Soft Tissue");
        // This row needs the second check: left as it is, "A&&B" has no shortcut letter, but it
        // would be shown as "A&B". Escaped correctly it becomes "A&&&&B", which folds back to
        // "A&&B".
        QTest::newRow("doubled") << QStringLiteral("A&&B");
    }
    void outsideTextOnAButtonIsShownAsWritten()
    {
        QFETCH(QString, name);
        OrganizationCommentsModel entry;
        entry.id = 1;
        entry.templateName = name;
        templatewidgets::ChipArea chips([](int) {}, nullptr);
        chips.show({entry}, [](int) { return false; });
        QCOMPARE(chips.chips().size(), 1);
        const QString text = chips.chips().first()->text();
        // Unescaped, "H&E recut" would yield Alt+E here. Escaped as "H&&E recut" it yields no
        // shortcut.
        QVERIFY(QKeySequence::mnemonic(text).isEmpty());
        QCOMPARE(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")), name);
    }

    void customChipKeepsItsLookUnderAnotherName()
    {
        std::unique_ptr<QPushButton> chip(Utils::customChip({}, "Current Session Count", "0"));
        // Renaming after construction is the point of the test: a style rule that selects by
        // object name would stop matching, and the fill would be lost.
        chip->setObjectName("embeddingSessionChip");
        chip->resize(chip->sizeHint());
        const QImage drawn = chip->grab().toImage();
        QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, 4)), Theme::chipBlue);
        // Rounded ends: the corner is not filled.
        QVERIFY(QColor(drawn.pixel(1, 1)) != Theme::chipBlue);
    }

    void emptyViewsAndPickerSettings()
    {
        std::unique_ptr<QWidget> none(Utils::noItemsFoundBuilderWidget(false));
        QCOMPARE(none->findChild<QLabel*>("noItemsFoundText")->text(), QString("No Suggestions Found."));
        QCOMPARE(none->height(), 100);

        // The two settings calls pass opposite values for all four flags, so each outcome is seen
        // both ways: a height limit of 240 against none, and earlier results dropped while loading
        // against kept.
        const auto device = Utils::commonCustomDropDownSettings(false, true, true, true);
        QCOMPARE(device.boxMaxHeight, std::optional<int>(240));
        QVERIFY(!device.keepPreviousResultsWhileLoading);
        QVERIFY(device.hideKeyboard);
        std::unique_ptr<QWidget> noUrl(device.noItemsFoundBuilder(nullptr));
        QCOMPARE(noUrl->findChild<QLabel*>("noItemsFoundText")->text(), QString("No URL Configured."));

        const auto plain = Utils::commonCustomDropDownSettings(true, false, false, false, 1);
        QCOMPARE(plain.boxMaxHeight, std::nullopt);
        QVERIFY(plain.keepPreviousResultsWhileLoading);
        QVERIFY(plain.showArrow);
        QCOMPARE(plain.minimumCharacters, 1);

        std::unique_ptr<QWidget> empty(Utils::noRecordsFoundWidget("No Records Found"));
        // The returned widget must itself be the label, not a container around one, or the cast
        // gives null.
        QCOMPARE(qobject_cast<QLabel*>(empty.get())->text(), QString("No Records Found"));
    }

    void desktopFileDialogAnswersWithoutBlocking()
    {
        auto window = test::exposedWindow({800, 600});
        DesktopPlatformFiles files(window.get());
        QTemporaryDir dir;
        const QString report = dir.filePath("report.pdf");
        // The file has to exist, since the dialog only accepts an existing file when opening. The
        // temporary QFile closes it again at the end of the statement.
        QVERIFY(QFile(report).open(QIODevice::WriteOnly));

        auto openDialog = [&] { return shownFileDialog(*window); };
        QStringList filters;
        // Queued before the pick because the test then waits for the answer, and only this
        // callback can give it. The filters are copied while the dialog is still open.
        QTimer::singleShot(0, window.get(), [&] {
            QFileDialog* dialog = openDialog();
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(test::result(files.pickFile(FilePickType::custom, {"pdf", "docx"})), std::nullopt);
        // Both extensions end up in one filter entry, not one entry each.
        QCOMPARE(filters, QStringList{"Files (*.pdf *.docx)"});

        QTimer::singleShot(0, window.get(), [&] {
            QFileDialog* dialog = openDialog();
            dialog->selectFile(report);
            // QFileDialog declares accept() as protected, while in QDialog it is public. The call
            // is virtual, so the file dialog's own version still runs, with its checks on the
            // selection.
            static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        });
        QCOMPARE(test::result(files.pickFile(FilePickType::any, {})), std::optional<QString>(report));
        QVERIFY(!test::await(files.pickImageFromCamera()).value.has_value());

        // A window closed under an open dialog ends the pick with nothing, not a wait forever.
        QTimer::singleShot(0, [&] { window.reset(); });
        // This step comes last because the window is gone afterwards. The timer before it has no
        // context object, as its callback destroys the window itself.
        QCOMPARE(test::result(files.pickFile(FilePickType::any, {}), 2000), std::nullopt);
    }

    // Qt keeps the last folder the dialog showed, and its history, across sign-outs and runs:
    // the next pick starts in the home folder, not where the previous user browsed.
    void desktopFileDialogStartsAtHome()
    {
        auto window = test::exposedWindow({800, 600});
        DesktopPlatformFiles files(window.get());
        QTemporaryDir dir;
        const QString report = dir.filePath("report.pdf");
        QVERIFY(QFile(report).open(QIODevice::WriteOnly));
        auto openDialog = [&] { return shownFileDialog(*window); };
        // This first pick leaves the temporary folder as the last one visited, which gives the
        // second pick something it must not return to.
        QTimer::singleShot(0, window.get(), [&] {
            QFileDialog* dialog = openDialog();
            dialog->selectFile(report);
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(test::result(files.pickFile(FilePickType::any, {})), std::optional<QString>(report));
        // Waits until the first dialog is deleted, so that the second pick is seen on its own.
        QTRY_VERIFY(window->findChildren<QFileDialog*>().isEmpty());

        QString folder;
        QStringList history;
        QTimer::singleShot(0, window.get(), [&] {
            QFileDialog* dialog = openDialog();
            folder = dialog->directory().absolutePath();
            history = dialog->history();
            dialog->reject();
        });
        QCOMPARE(test::result(files.pickFile(FilePickType::any, {})), std::nullopt);
        QCOMPARE(folder, QDir(QDir::homePath()).absolutePath());
        // Checks the history separately from the start folder, since a dialog opened at home could
        // still list the earlier folder.
        QVERIFY2(!history.join(' ').contains(QDir(dir.path()).absolutePath()), qPrintable(history.join(' ')));
    }

    void maskedFieldFollowsTypingPastingAndDeleting()
    {
        // Only "#" stands for an input character, and it takes a digit; the dots, the blank and
        // the "x" of the mask are literals.
        const MaskTextInputFormatter::Filter digits{{QChar(u'#'), QRegularExpression("[0-9]")}};
        QLineEdit field;
        new MaskLineEditBinder(&field, QStringLiteral("###.###.#### x##########"), digits);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        QTest::keyClicks(&field, "555a");
        // The letter is refused, and the dot is not added until a fourth digit arrives, so the
        // caret stays at 3.
        QCOMPARE(field.text(), QString("555"));
        QCOMPARE(field.cursorPosition(), 3);
        QTest::keyClicks(&field, "1234567");
        QCOMPARE(field.text(), QString("555.123.4567"));

        // Delete takes the digit after the caret, Backspace the one before it.
        field.setCursorPosition(5);
        // Position 5 lies between "1" and "2" in "555.123.4567". Removing the 2 leaves 555134567,
        // which is grouped anew as "555.134.567".
        QTest::keyClick(&field, Qt::Key_Delete);
        QCOMPARE(field.text(), QString("555.134.567"));
        field.setCursorPosition(field.text().size());
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QString("555.134.56"));

        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QString());
        // The pasted dashes are not in the mask: the ten digits are kept and grouped with dots,
        // giving 12 characters with the caret at the end. This overwrites the clipboard of the
        // session running the test.
        QApplication::clipboard()->setText("555-123-4567");
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field.text(), QString("555.123.4567"));
        QCOMPARE(field.cursorPosition(), 12);
    }
};

// Supplies a main() that creates the QApplication these widgets need. The .moc include must follow
// the class, because Q_OBJECT is used in a source file here.
QTEST_MAIN(TestSharedWidgets)
#include "tst_sharedwidgets.moc"
