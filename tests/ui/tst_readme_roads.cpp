// The README's walks, driven with the README's own labels against the fake back end: each
// function is one paragraph of "A first run against the fake back end" (the first run, the
// verification, microtomy and embedding stations), and fails when a label, message or step that
// paragraph gives stops working. Change the README and its function together.
#include "ReadmeRoad.h"
#include "data/Constants.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QCheckBox>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

QString readme()
{
    return readmeText();
}

} // namespace

class TestReadmeRoads : public QObject, public ReadmeRoad {
    Q_OBJECT

    Online m_online;

    // The reason dialog (re-embedding, a previous-stage override): a reason typed, then "Done".
    void giveReason(const QString& reason)
    {
        QPlainTextEdit* edit = nullptr;
        QTRY_VERIFY((edit = shown<QPlainTextEdit>(u"reasonField"_s)) != nullptr);
        tap(edit);
        edit->setFocus();
        QTest::keyClicks(edit, reason);
        press(u"Done"_s);
        QTRY_VERIFY(!shown<QPlainTextEdit>(u"reasonField"_s));
    }
    // A tab's text by its name ("Slides (1/3)").
    QString tab(const QString& name)
    {
        for (QAbstractButton* b : app->window().findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text().startsWith(name + u" ("_s))
                return b->text();
        return QString();
    }
    QString popupMessage()
    {
        auto* label = shown<QLabel>(u"popupMessage"_s);
        return label ? label->text() : QString();
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        start();
    }
    void cleanup()
    {
        finish();
        Utils::setConnectivityService(nullptr);
    }

    // "A first run against the fake back end": the badge signs in, each station card leads to its
    // home once the workstation has an id (and, for receiving and case assembly, a laboratory).
    void firstRun_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("laboratory");
        QTest::addColumn<QString>("home");
        QTest::newRow("verification") << "Verification"
                                      << "" << Routes::verificationHome;
        QTest::newRow("microtomy") << "Microtomy"
                                   << "" << Routes::microtomyHome;
        QTest::newRow("embedding") << "Embedding"
                                   << "" << Routes::embeddingHome;
        QTest::newRow("grossing") << "Grossing"
                                  << "" << Routes::home;
        QTest::newRow("receiving") << "Receiving"
                                   << "North Main Lab" << Routes::receivingHome;
        QTest::newRow("case assembly") << "Case Assembly"
                                       << "North Main Lab" << Routes::caseAssemblyHome;
    }
    void firstRun()
    {
        QFETCH(QString, card);
        QFETCH(QString, laboratory);
        QFETCH(QString, home);
        QVERIFY(readme().contains(u"`setup.demo@lab1.example`"_s));
        QVERIFY(readme().contains(u"pick the %1 card"_s.arg(card)) || card == u"Verification"_s);
        reachHome(card, laboratory.isEmpty() ? QString() : said(laboratory));
        QTRY_COMPARE(nav().routeNames(), QStringList{home});
    }

    // "At the verification station ...": the jars verified by scan and by the field, the save
    // icon, Finish, and a jar label that opens its case.
    void verificationRoad()
    {
        reachHome(u"Verification"_s);
        QTRY_VERIFY(shows(said(u"Scan a Jar"_s)));
        scan(said(u"S24-1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::verification);
        QFrame* jarB = nullptr;
        QTRY_VERIFY((jarB = shown<QFrame>(u"verificationJarCard_1"_s)) != nullptr);
        QTRY_VERIFY(shown<QFrame>(u"verificationJarCard_0"_s)->property("current").toBool()); // first jar
        idle();
        checkCaseHeader(u"verificationHeader"_s);

        scan(said(u"S24-1;B"_s));
        QTRY_VERIFY(saw(said(u"Jar Verified."_s)));
        QTRY_COMPARE(jarB->property("jarColour").toString(), u"green"_s);
        typeInto(field(said(u"Start Scanning"_s)), said(u"S24-1;C"_s));
        QTRY_VERIFY(shows(said(u"Jar(s) 3/3"_s)));
        QCOMPARE(shown<QFrame>(u"verificationJarCard_2"_s)->property("jarColour").toString(), u"grey"_s);
        // The fake organisation hides the site-not-submitted box.
        QVERIFY(readme().contains(u"hides the \"Site Not Submitted\" box at verification"_s));
        QVERIFY(!shown<QCheckBox>(u"verificationCheck_site not submitted"_s));

        auto* save = shown<QToolButton>(u"verificationSave"_s);
        QTRY_VERIFY(save && save->isEnabled());
        tap(save);
        QTRY_VERIFY(saw(said(u"Data Saved"_s)));
        idle();
        press(u"Finish"_s);
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
        QTRY_VERIFY(saw(said(u"Verification completed for S24-1"_s)));

        // A jar label at the home verifies that jar as the screen opens; the home icon then asks.
        idle();
        scan(said(u"S24-10;B"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::verification);
        QTRY_VERIFY(shown<QFrame>(u"verificationJarCard_1"_s) &&
                    shown<QFrame>(u"verificationJarCard_1"_s)->property("jarColour").toString() ==
                        u"green"_s);
        idle();
        tap(shown<QToolButton>(u"verificationCaseHome"_s));
        QTRY_COMPARE(popupMessage(),
                     u"You have modified the data on this page. Do you wish to save these changes?"_s);
        press(u"No"_s);
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::verificationHome});
    }

    // "At the microtomy station ...": what each label the fake knows does at the home.
    void microtomyHomeLabels()
    {
        reachHome(u"Microtomy"_s);
        QLineEdit* home = nullptr;
        QTRY_VERIFY((home = field(u"Scan Accession# / Material ID"_s)) != nullptr);
        const QList<std::pair<QString, QString>> refusals{
            {u"S24-102;B1"_s, u"Case is not in Processing Stage."_s},
            {u"S24-103;C1"_s, u"Complete the previous stage of this material to proceed."_s},
            {u"S24-999;Z9"_s, u"Invalid Material"_s}};
        for (const auto& [label, message] : refusals) {
            scan(label == u"S24-999;Z9"_s ? label : said(label));
            QTRY_VERIFY2(saw(said(message)), qPrintable(label));
            QCOMPARE(nav().currentRoute(), Routes::microtomyHome);
            idle();
        }
        // The accession number alone finds two cassettes: the picker.
        typeInto(home, said(u"S24-101"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomyCassettePicker);
        QTRY_VERIFY(shows(u"Select a Cassette (2)"_s));
    }

    // "The microtomy main road, on S24-101;A1".
    void microtomyMainRoad()
    {
        reachHome(u"Microtomy"_s);
        scan(said(u"S24-101;A1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::microtomy);
        QTRY_VERIFY(button(u"Case Notes"_s) && button(u"Case Tags"_s));
        idle();
        QVERIFY(readme().contains(u"the Case Notes and Case Tags counters"_s));
        auto* cassette = shown<QWidget>(u"microtomyCassetteName"_s);
        QVERIFY(cassette);
        QCOMPARE(cassette->property("text").toString(), u"A1"_s);
        checkCaseHeader(u"microtomyHeader"_s);
        QVERIFY(field(said(u"Start Scanning"_s)));
        QTRY_COMPARE(tab(u"Slides"_s), u"Slides (1/3)"_s);
        QCOMPARE(tab(u"Unstained"_s), u"Unstained (0/1)"_s);
        QVERIFY(readme().contains(u"(Slides and Unstained)"_s));

        // A slide for a stain, then an unstained one: each is sent to the back end (the fake
        // records them and keeps listing its own slides).
        const auto added = [&] {
            int n = 0;
            for (const QJsonValue& v : backend().store().value(u"microtomy/saved"_s).toArray())
                n += v[u"path"_s].toString().endsWith(u"/addslide"_s) ? 1 : 0;
            return n;
        };
        tap(shown<QToolButton>(u"stainAddSlide"_s));
        QTRY_COMPARE(added(), 1);
        idle();
        tap(button(tab(u"Unstained"_s)));
        QTRY_VERIFY(shown<QToolButton>(u"microtomyAddUnstained"_s));
        tap(shown<QToolButton>(u"microtomyAddUnstained"_s));
        QTRY_COMPARE(added(), 2);
        idle();
        QVERIFY(readme().contains(u"records both under \"microtomy/saved\""_s));
        tap(button(tab(u"Slides"_s)));

        // Each label scanned turns its slide green: "Done", then "Finish" once all are verified.
        QVERIFY(readme().contains(u"`;3`, `;4`; `;2` is verified already"_s));
        scan(said(u"S24-101;A1;1"_s));
        QTRY_VERIFY(button(said(u"Done"_s)));
        typeInto(field(u"Start Scanning"_s), u"S24-101;A1;3"_s);
        idle();
        scan(u"S24-101;A1;4"_s);
        QTRY_VERIFY(button(said(u"Finish"_s)));
        idle();
        press(u"Finish"_s);
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::microtomyHome});
        QTRY_VERIFY(saw(said(u"Data saved successfully."_s)));
    }
    // "At the embedding station ...": what each label the fake knows does at the home.
    void embeddingHomeLabels()
    {
        reachHome(u"Embedding"_s);
        QTRY_VERIFY(field(u"Scan Cassette"_s));
        const QList<std::pair<QString, QString>> refusals{
            {u"S26-1002-A-1"_s, u"Embedding module is not enabled for \"Dermatopathology\". Please contact "
                                u"Meridane support for more information."_s},
            {u"S26-1003-A-1"_s, u"Case is not in Processing Stage."_s},
            {u"S26-9999-Z-9"_s, u"Invalid Material"_s}};
        for (const auto& [label, message] : refusals) {
            scan(label == u"S26-9999-Z-9"_s ? label : said(label));
            QTRY_VERIFY2(saw(said(message)), qPrintable(label + u": "_s + onScreen()));
            QCOMPARE(nav().currentRoute(), Routes::embeddingHome);
            // An "Error" dialog stays until the user closes it.
            if (QWidget* top = OverlayDialog::topRoute(&app->window()))
                QTest::keyClick(top, Qt::Key_Escape);
            QTRY_VERIFY(!OverlayDialog::topRoute(&app->window()));
            idle();
        }

        // The case's number: the picker, where typing narrows the list and a tap opens one.
        typeInto(field(u"Scan Cassette"_s), said(u"S26-1001"_s));
        QTRY_VERIFY(shows(said(u"Select a Cassette (5)"_s)));
        auto* search = shown<QLineEdit>(u"cassettePickerSearch"_s);
        QVERIFY(search);
        tap(search);
        QTest::keyClicks(search, u"B"_s);
        QTRY_VERIFY(!shows(u"Select a Cassette (5)"_s));
        QPushButton* tile = shown<QPushButton>(u"cassettePickerTile"_s);
        QVERIFY(tile);
        tap(tile);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        idle();
        tap(shown<QToolButton>(u"embeddingHomeButton"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        idle();

        // Embedded already: "No" opens it as it is, its button reading "Done".
        scan(said(u"S26-1001-A-2"_s));
        QTRY_COMPARE(popupMessage(),
                     said(u"Embedding is already completed for this material. Do you wish to redo?"_s));
        press(said(u"No"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(button(said(u"Done"_s)));
        idle();
        tap(shown<QToolButton>(u"embeddingHomeButton"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        idle();
        // "Yes" asks for the re-embedding reason, then opens it.
        typeInto(field(u"Scan Cassette"_s), u"S26-1001-A-2"_s);
        QTRY_COMPARE(popupMessage(),
                     u"Embedding is already completed for this material. Do you wish to redo?"_s);
        press(said(u"Yes"_s));
        giveReason(u"Block cracked"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        idle();
        tap(shown<QToolButton>(u"embeddingHomeButton"_s));
        if (button(u"No"_s))
            tap(button(u"No"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        idle();

        // Its previous stage open: "Yes (Override)" asks for a reason, then opens it; "No" counts
        // down from 3.
        scan(said(u"S26-1001-A-3"_s));
        QTRY_COMPARE(popupMessage(),
                     said(u"Previous state is not validated for this material. Do you wish to "
                          u"override this rule and continue scanning this material at this "
                          u"state?"_s));
        QVERIFY(button(said(u"No (3)"_s)));
        press(said(u"Yes (Override)"_s));
        giveReason(u"Supervisor approved"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(shown<QLabel>(u"embeddingHeaderCassette"_s) &&
                    shown<QLabel>(u"embeddingHeaderCassette"_s)->text().startsWith(u"A3 "_s));
    }

    // "On S26-1001-A-1 the comments are mandatory ...".
    void embeddingMainRoad()
    {
        reachHome(u"Embedding"_s);
        scan(said(u"S26-1001-A-1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY(shows(said(u"A1 (Surgical Pathology)"_s)));
        QPlainTextEdit* comments = nullptr;
        QTRY_VERIFY((comments = shown<QPlainTextEdit>(u"embeddingCommentsField"_s)) != nullptr);
        idle();
        checkCaseHeader(u"embeddingHeader"_s);
        // The home icon leaves at once while nothing changed.
        tap(shown<QToolButton>(u"embeddingHomeButton"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        idle();
        scan(u"S26-1001-A-1"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
        QTRY_VERIFY((comments = shown<QPlainTextEdit>(u"embeddingCommentsField"_s)) != nullptr);
        idle();

        press(said(u"Finish"_s));
        QTRY_VERIFY(saw(said(u"Please fill in all mandatory fields"_s)));
        QTRY_VERIFY(shown<QWidget>(u"embeddingCommentsCard"_s)->property("highlighted").toBool());
        // A refused Finish keeps its enabled look: it took no focus (drawn pale when focused).
        QVERIFY(
            !shown<QWidget>(u"embeddingFinish"_s)->findChild<QPushButton*>(u"finishButton"_s)->hasFocus());
        tap(comments);
        QTest::keyClicks(comments, u"Embedded flat"_s);
        auto* save = shown<QToolButton>(u"embeddingSaveButton"_s);
        QTRY_VERIFY(save->isEnabled());
        tap(save);
        QTRY_VERIFY(saw(said(u"Data Saved"_s)));
        idle();

        // After an edit the home icon asks: "No" goes home without saving, "Yes" saves first.
        const QString question =
            said(u"You have modified the data on this page. Do you wish to save these changes?"_s);
        const auto saved = [&] {
            return backend()
                .lastRequestTo(u"/api/v1/embedding/saveembeddingdetails"_s)
                ->json()["materialData"]
                .toObject()["embeddingComments"]
                .toString();
        };
        for (const QString& answer : {said(u"No"_s), said(u"Yes"_s)}) {
            QTest::keyClicks(comments, u", "_s + answer);
            tap(shown<QToolButton>(u"embeddingHomeButton"_s));
            QTRY_COMPARE(popupMessage(), question);
            press(answer);
            QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
            idle();
            QCOMPARE(saved(), answer == u"Yes"_s ? u"Embedded flat, Yes"_s : u"Embedded flat"_s);
            scan(u"S26-1001-A-1"_s);
            QTRY_COMPARE(nav().currentRoute(), Routes::embedding);
            QTRY_VERIFY((comments = shown<QPlainTextEdit>(u"embeddingCommentsField"_s)) != nullptr);
            idle();
            comments->setFocus();
            comments->moveCursor(QTextCursor::End);
        }

        // Finish saves it as embedded.
        QTest::keyClicks(comments, u", two pieces"_s);
        press(u"Finish"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QTRY_VERIFY2(saw(said(u"Data saved and Embedding Completed for A1"_s)), qPrintable(onScreen()));
        QCOMPARE(saved(), u"Embedded flat, Yes, two pieces"_s);
    }

    // "At the receiving station ...": the tracking numbers the fake knows, then a new package's
    // facility, counts and receipts up to Finish.
    void receivingRoad()
    {
        reachHome(u"Receiving"_s, u"North Main Lab"_s);
        auto courier = [&](const QString& name) {
            QPushButton* found = nullptr;
            for (QPushButton* b : app->window().findChildren<QPushButton*>(u"receivingCourier"_s))
                if (b->isVisible() && b->text() == name)
                    found = b;
            return found;
        };
        auto open = [&](const QString& name, const QString& tracking) {
            QTRY_VERIFY(courier(name));
            tap(courier(name));
            scan(said(tracking));
            QTRY_COMPARE(nav().currentRoute(), Routes::receiving);
            idle();
        };
        auto home = [&] {
            tap(shown<QToolButton>(u"receivingHomeIcon"_s));
            QTRY_COMPARE(nav().currentRoute(), Routes::receivingHome);
            idle();
        };

        QVERIFY(readme().contains(
            u"With UPS, `1Z-RCV-5501` opens the stored package 5501 of Riverside Clinic"_s));
        open(u"UPS"_s, u"1Z-RCV-5501"_s);
        QTRY_VERIFY(shows(u"1Z-RCV-5501"_s));
        QTRY_VERIFY(shows(u"Riverside Clinic"_s));
        checkCaseHeader(u"receivingHeader"_s);
        home();

        // The error panel offers Close and Retry.
        QVERIFY(readme().contains(u"with FedEx, `FX-EMPTY-1` is a package the back end cannot load"_s));
        for (const auto& [name, tracking] :
             {std::pair{u"FedEx"_s, u"FX-EMPTY-1"_s}, std::pair{u"UPS"_s, u"ERR-SERVER-500"_s}}) {
            open(name, tracking);
            QTRY_VERIFY2(button(u"Close"_s) && button(u"Retry"_s), qPrintable(tracking));
            tap(button(u"Retry"_s));
            idle();
            press(u"Close"_s);
            QTRY_COMPARE(nav().currentRoute(), Routes::receivingHome);
            idle();
        }

        // Not found, either way: a new package.
        open(u"UPS"_s, u"NEW-EMPTY-204"_s);
        QTRY_VERIFY(shows(u"NEW-EMPTY-204"_s));
        QVERIFY(!button(u"Retry"_s));
        home();
        open(u"UPS"_s, u"NEW-PKG-1"_s);
        QTRY_VERIFY(shows(u"NEW-PKG-1"_s));

        // A facility found by `rv`, one jar counted with plus, one receipt scanned: Finish.
        auto* search = shown<DynamicSearchField>(u"facilitySearchField"_s);
        QVERIFY(search);
        tap(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), said(u"rv"_s));
        QPushButton* pick = nullptr;
        QTRY_VERIFY([&] {
            if (search->overlay())
                for (QPushButton* b : search->overlay()->findChildren<QPushButton*>())
                    if (b->text().startsWith(u"Riverside Clinic"_s))
                        pick = b;
            return pick != nullptr;
        }());
        tap(pick);
        QTRY_VERIFY(!search->overlay());
        QWidget* jars = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget* c : app->window().findChildren<QWidget*>(u"counterWidget"_s))
                if (c->isVisible() && c->findChild<QLabel*>(u"counterName"_s)->text() == u"Jars"_s)
                    jars = c;
            return jars != nullptr;
        }());
        tap(jars->findChild<QPushButton*>(u"counterPlus"_s));
        QTRY_COMPARE(jars->findChild<QPushButton*>(u"counterValue"_s)->text(), u"1"_s);
        typeInto(field(said(u"Start Scanning"_s)), u"R-1"_s);
        QTRY_VERIFY(shows(u"(1)"_s));
        press(said(u"Finish"_s));
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::receivingHome}, 15000);
    }

    // The notes and tags cards under a case header look the same on every station: one height,
    // a white card with a grey rim, a brand-blue "+" tile with its white plus, the title's font.
    // The row's scan field too: as high as the cards and level with them, 16 % of the window wide,
    // framed light blue while empty, its grey scanner symbol inside its right end; a grey rule
    // under the row.
    void countCardsLookAlike_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("laboratory");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("notesCard");
        QTest::addColumn<QString>("notesAdd");
        QTest::addColumn<QString>("notesTitle");
        QTest::addColumn<QString>("tagsCard");
        QTest::addColumn<QString>("scanField");
        QTest::addColumn<QString>("scanSuffix"); // none: the field has no suffix
        QTest::newRow("grossing") << u"Grossing"_s << QString() << u"S26-2001;A"_s
                                  << u"grossingCaseNotesCard"_s << u"grossingCaseNotesAdd"_s
                                  << u"grossingCaseNotesTitle"_s << u"grossingCaseTagsCard"_s
                                  << u"grossingCassetteScanField"_s << u"grossingCassetteScanIcon"_s;
        QTest::newRow("embedding") << u"Embedding"_s << QString() << u"S26-1001-A-1"_s << u"embeddingNotes"_s
                                   << u"embeddingNotesAdd"_s << u"embeddingNotesTitle"_s << u"embeddingTags"_s
                                   << u"embeddingViewScanField"_s << u"embeddingViewScanAction"_s;
        QTest::newRow("microtomy") << u"Microtomy"_s << QString() << u"S24-101;A1"_s
                                   << u"microtomyNotesCard"_s << u"microtomyNotesAdd"_s
                                   << u"microtomyNotesTitle"_s << u"microtomyTagsCard"_s
                                   << u"microtomyCaseScanField"_s << u"microtomyCaseScanIcon"_s;
        QTest::newRow("verification")
            << u"Verification"_s << QString() << u"S24-1"_s << u"verificationNotesCard"_s
            << u"verificationAddNote"_s << u"verificationNotesCount"_s << u"verificationTagsCard"_s
            << u"verificationCaseScanField"_s << u"verificationCaseScanArrow"_s;
        QTest::newRow("case assembly")
            << u"Case Assembly"_s << u"North Main Lab"_s << u"C24-501"_s << u"caseAssemblyNotesCard"_s
            << u"caseAssemblyNotesCardAdd"_s << u"caseAssemblyNotesCardLabel"_s << u"caseAssemblyTagsCard"_s
            << u"caseAssemblySlideScanField"_s << QString();
    }
    void countCardsLookAlike()
    {
        QFETCH(QString, station);
        QFETCH(QString, laboratory);
        QFETCH(QString, label);
        QFETCH(QString, notesCard);
        QFETCH(QString, notesAdd);
        QFETCH(QString, notesTitle);
        QFETCH(QString, tagsCard);
        QFETCH(QString, scanField);
        QFETCH(QString, scanSuffix);
        reachHome(station, laboratory);
        if (station == u"Case Assembly"_s) { // its home opens in bulk mode: the switch to "Case"
            QWidget* toggle = nullptr;
            QTRY_VERIFY((toggle = shown<QWidget>(u"caseAssemblyModeToggle"_s)) != nullptr);
            QTest::mouseClick(toggle, Qt::LeftButton, {},
                              QPoint(toggle->width() * 3 / 4, toggle->height() / 2));
            idle();
        }
        scan(label);
        QTRY_VERIFY_WITH_TIMEOUT(shown<QWidget>(notesCard) && shown<QWidget>(tagsCard), 15000);
        idle();
        for (const QString& name : {notesCard, tagsCard}) {
            QWidget* card = shown<QWidget>(name);
            QCOMPARE(card->height(), CaseCountCard::kHeight);
            const QImage drawn = card->grab().toImage();
            QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, 0)), QColor(ThemeColor::dividerGrey));
            QCOMPARE(QColor(drawn.pixel(drawn.width() - 4, drawn.height() / 2)), QColor(Qt::white));
        }
        auto* add = shown<QPushButton>(notesAdd);
        QVERIFY(add && add->isEnabled());
        QCOMPARE(add->size(), QSize(CaseCountCard::kTile, CaseCountCard::kTile));
        const QImage tile = add->grab().toImage();
        QCOMPARE(QColor(tile.pixel(tile.width() / 2, 2)), Theme::brandBlue);
        // The plus is drawn: white crosses the tile's middle.
        int white = 0;
        for (int x = 0; x < tile.width(); ++x)
            white += QColor(tile.pixel(x, tile.height() / 2)) == QColor(Qt::white);
        QVERIFY2(white >= 10, qPrintable(QString::number(white)));
        auto* title = shown<QPushButton>(notesTitle);
        QVERIFY(title && title->text().startsWith(u"Case Notes"_s));
        QCOMPARE(QFontInfo(title->font()).pixelSize(), CaseCountCard::kTitlePx);
        QVERIFY(title->font().weight() >= QFont::DemiBold);
        QCOMPARE(title->palette().color(QPalette::ButtonText), QColor(Qt::black));

        auto* field = shown<QLineEdit>(scanField);
        QVERIFY(field && field->text().isEmpty());
        QCOMPARE(field->height(), CaseNotesRowLook::kFieldHeight);
        QCOMPARE(field->width(), CaseNotesRowLook::fieldWidth(field));
        const QWidget* card = shown<QWidget>(notesCard);
        QVERIFY(qAbs(field->mapTo(field->window(), field->rect().center()).y() -
                     card->mapTo(card->window(), card->rect().center()).y()) <= 2);
        const QImage frame = field->grab().toImage();
        QCOMPARE(QColor(frame.pixel(frame.width() / 2, 0)), Theme::borderBlue);
        if (!scanSuffix.isEmpty()) {
            auto* suffix = shown<QToolButton>(scanSuffix);
            QVERIFY(suffix && suffix->isEnabled());
            QVERIFY(field->rect().contains(QRect(suffix->mapTo(field, QPoint(0, 0)), suffix->size())));
            const QImage icon = suffix->grab().toImage();
            int drawn = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    drawn += QColor(icon.pixel(x, y)) == Theme::grey;
            QVERIFY2(drawn >= 20, qPrintable(QString::number(drawn)));
        }
        QFrame* rule = shown<QFrame>(u"caseNotesRowRule"_s);
        QVERIFY(rule);
        QCOMPARE(rule->height(), CaseNotesRowLook::kRuleHeight);
        QCOMPARE(QColor(rule->grab().toImage().pixel(rule->width() / 2, 0)), Theme::lightGreyBorder);
    }

    // "Build and run": the CA that config/example.json trusts is the one the README names.
    void exampleConfigTrustsTheCaTheReadmeNames()
    {
        const QJsonObject config = QJsonDocument::fromJson(sourceFile(u"config/example.json"_s)).object();
        const QJsonArray cas = config.value("trustedCaCertificates").toArray();
        QCOMPARE(cas.size(), 1);
        QString trusted = cas.first().toString();
        QVERIFY(trusted.startsWith(u"../"_s)); // relative to the config folder
        trusted = trusted.mid(3);
        const QString text = readme();
        QVERIFY2(text.contains(u"`%1`"_s.arg(trusted)), qPrintable(trusted));
        // Every CA path the README gives for the fake back end is that one or a Debug build's own.
        const QRegularExpression caPath(u"`([^`]*certs/ca\\.pem)`"_s);
        for (auto it = caPath.globalMatch(text); it.hasNext();)
            QCOMPARE(it.next().captured(1), trusted);
        QVERIFY(sourceFile(u"scripts/run-local.sh"_s).contains(trusted.section('/', 0, 0).toUtf8()));
    }
};

QTEST_MAIN(TestReadmeRoads)
#include "tst_readme_roads.moc"
