// The profile page against the fake back end: fields, limits and masks, change detection,
// the name formats, the address searches and the save.
#include "AlwaysOnline.h"
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Connectivity.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Navigator.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace test;
using Field = ProfileInformationView::Field;

namespace {

const QString kSavePath = QStringLiteral("/api/v2/saveprofileinformation");
// City and zip searches both go to this address; the city test tells its request by the "city"
// value in the body.
const QString kZipPath = QStringLiteral("/api/v2/masterdata/getzipcodesloopkupdata");

// The record most tests start from. It has no phone, street or initials, so those fields open
// empty and typing into them is an edit. The middle name is the text "null", and the three format
// codes differ so that each format field shows its own result.
QJsonObject storedUser()
{
    return {{"userId", 5012},
            {"commonKey", "CK-5012"},
            {"title", "Dr."},
            {"firstName", "Ines"},
            {"lastName", "Moreau"},
            {"middleInitials", "null"},
            {"email", "ines.moreau@example.org"},
            {"isEmailIdVerified", false},
            {"NPIStatus", "pending"},
            {"npi", "1234567890"},
            {"city", "Austin"},
            {"userState", "Texas"},
            {"zip", "78701"},
            {"organizationId", 1001},
            {"organizationName", "North Lab"},
            {"usernamedisplayformat", "F L"},
            {"usernamegrossformat", "I.T."},
            {"usernamereportformat", "S F L"},
            {"error", ""}};
}

} // namespace

// A test puts a user into the session, opens the page on it, types or picks as a user would, and
// then looks at the fields, the Save button and the requests the fake back end received.
class TestProfileScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Handed over by address in init(), and cleanup() takes it out of SecureStorage again, so it
    // has to outlive the app.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    // Points to the page opened last and does not own it. The navigator is given the widget, so
    // cleanup() drops the pointer before the app goes.
    ProfileInformationView* m_view = nullptr;

    QLineEdit* field(Field f) { return m_view->field(f); }
    ProfileInformationBloc& bloc() { return m_app->composition().get<ProfileInformationBloc>(); }
    bool saveShown() { return m_view->saveButton()->isVisible(); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }

    // The user is stored before the page is built, because the page fills its fields from the
    // session. It then waits for the fields and for the loader to go, so a test can type at once.
    void openWith(const QJsonObject& user)
    {
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(user)));
        m_view = new ProfileInformationView;
        m_app->window().navigator().pushWidget("profile", m_view);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(field(Field::firstName)->isVisible());
        // The loading overlay was a window of its own: the main window takes the keys again.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        m_app->window().activateWindow();
        // A field gets the keyboard focus only in an active window, and the suggestion lists open
        // on focus.
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
    }

    // Adds to what the field already holds: "e" typed into "Ines" gives "Inese". A test that wants
    // only its own text clears the field first.
    void type(Field f, const QString& text)
    {
        field(f)->setFocus();
        QTest::keyClicks(field(f), text);
    }

    // Can be null while the field's suggestions have not been opened, so callers test it before
    // use.
    SuggestionsList* listOf(Field f) { return m_view->picker(f)->suggestionsBox().list(); }

    // Waits until the list shows rows, not a message, and clicks the middle of the row whose label
    // equals the text. A missing row fails here by name.
    void choose(Field f, const QString& text)
    {
        QTRY_VERIFY(listOf(f) && listOf(f)->view() == SuggestionsList::View::rows);
        for (SuggestionRow* row : listOf(f)->rows())
            if (row->findChild<QLabel*>()->text() == text) {
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                return;
            }
        QFAIL(qPrintable("no suggestion " + text));
    }

    // Without a list the answer is empty, not an error, so it can be polled while a search is
    // still running.
    QStringList offered(Field f)
    {
        QStringList out;
        if (listOf(f))
            for (SuggestionRow* row : listOf(f)->rows())
                out << row->findChild<QLabel*>()->text();
        return out;
    }

private slots:
    // The connectivity service and the signed-out storage are in place before the app is built, so
    // that it starts on them. The application id is set once the app is up.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        resetToSignedOut(&m_storage);
        m_app = std::make_unique<AppHarness>();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
    }

    // The app is destroyed while the services it uses are still registered. Only then are the
    // global pointers to this object's members cleared.
    void cleanup()
    {
        m_view = nullptr;
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    void fieldsAndLimits_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("limit");
        QTest::newRow("first name") << Field::firstName << "*First Name" << 50;
        QTest::newRow("last name") << Field::lastName << "*Last Name" << 50;
        QTest::newRow("middle name") << Field::middleName << "Middle Name" << 25;
        QTest::newRow("alias name") << Field::aliasName << "Alias Name" << 100;
        QTest::newRow("NPI") << Field::npi << "NPI" << 25;
        QTest::newRow("initials") << Field::initials << "Initials" << 25;
        QTest::newRow("qualification") << Field::eduQualification << "Education Qualification" << 100;
        QTest::newRow("phone") << Field::phone << "Phone" << 25;
        QTest::newRow("fax") << Field::fax << "Fax" << 55;
        QTest::newRow("email") << Field::email << "Email" << 100;
        QTest::newRow("address 1") << Field::address1 << "Address1" << 100;
        QTest::newRow("address 2") << Field::address2 << "Address2" << 100;
        QTest::newRow("street") << Field::street << "Street" << 50;
        QTest::newRow("city") << Field::city << "Search City" << 50;
        QTest::newRow("state") << Field::state << "Search State" << 50;
        QTest::newRow("zip") << Field::zip << "Search Zip" << 15;
        // From here on the limit is 32767, the default of QLineEdit: the title and the three
        // formats are picked from lists and have no limit of their own.
        QTest::newRow("title") << Field::title << "* Search Title" << 32767;
        QTest::newRow("display format") << Field::displayFormat << "In Quorvex" << 32767;
        QTest::newRow("report format") << Field::reportFormat << "On Patient Report" << 32767;
        QTest::newRow("gross format") << Field::grossFormat << "In Gross Description" << 32767;
    }
    void fieldsAndLimits()
    {
        QFETCH(Field, field);
        QFETCH(QString, hint);
        QFETCH(int, limit);
        openWith(storedUser());
        // The fetched value has the same name as the helper method and hides it, hence this->.
        QCOMPARE(this->field(field)->placeholderText(), hint);
        QCOMPARE(this->field(field)->maxLength(), limit);
    }

    // What each kind of field lets through.
    void inputRules_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The first ten digits are grouped 3-3-4 with dots and the rest follows " x": 5125550123
        // and 456 give 512.555.0123 x456.
        QTest::newRow("phone mask") << Field::phone << "5125550123456"
                                    << "512.555.0123 x456";
        // The same grouping for a fax number, but the digits past the tenth follow a comma.
        QTest::newRow("fax mask") << Field::fax << "5125550123512"
                                  << "512.555.0123,512";
        // Only letters and digits stay. The hyphen and the blank are dropped and the characters
        // around them close up.
        QTest::newRow("NPI letters and digits") << Field::npi << "A1-b2 c3"
                                                << "A1b2c3";
        QTest::newRow("zip digits") << Field::zip << "78a7"
                                    << "787";
        // Blanks, the dot and "#" pass in a text field, while the tab and "~" are dropped.
        QTest::newRow("text characters") << Field::street << "Main St. #5\t~"
                                         << "Main St. #5";
        // Blanks alone do not count as content. The next row checks the same for a search field,
        // which is a different kind of widget.
        QTest::newRow("blanks only empty the field") << Field::email << "   "
                                                     << "";
        QTest::newRow("blanks only empty a search field") << Field::city << "   "
                                                          << "";
    }
    void inputRules()
    {
        QFETCH(Field, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        openWith(storedUser());
        // Email, city, zip and NPI open with stored values, which would otherwise stand before the
        // typed text.
        this->field(field)->clear();
        type(field, typed);
        QCOMPARE(this->field(field)->text(), shown);
    }

    void filledFromTheRecord()
    {
        openWith(storedUser());
        QCOMPARE(field(Field::middleName)->text(), QString()); // a stored "null" shows empty
        QCOMPARE(field(Field::phone)->text(), QString());
        // The codes are applied to title, first and last name: "F L" gives "Ines Moreau", "I.T."
        // gives "I.M." and "S F L" gives "Dr. Ines Moreau".
        QCOMPARE(field(Field::displayFormat)->text(), QString("Ines Moreau"));
        QCOMPARE(field(Field::grossFormat)->text(), QString("I.M."));
        QCOMPARE(field(Field::reportFormat)->text(), QString("Dr. Ines Moreau"));
        QCOMPARE(field(Field::state)->text(), QString("Texas"));
        // Turning "null" into an empty field and codes into names changes what is shown, but it
        // must not count as an edit.
        QVERIFY(!saveShown());
        QVERIFY(field(Field::email)->isEnabled());
        m_app->saveScreenshot("profile");
    }

    // The typing limits and filters are for typing: a stored value longer than the limit, or with
    // characters the filter would drop, is shown and saved whole when another field is edited.
    void storedValuesReachTheSaveWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("value");
        // The hyphen is what matters here: the zip field accepts only digits when typed in, as the
        // input rules show.
        QTest::newRow("zip with its extension") << "zip" << Field::zip << "78701-1234";
        // 55 characters in a field limited to 50. The phone below has 28 against a limit of 25,
        // and letters that its mask does not produce.
        QTest::newRow("street past 50")
            << "street" << Field::street << "1200 Congress Avenue, Building C, Suite 400, North Wing";
        QTest::newRow("phone past 25") << "phone" << Field::phone << "+1 512.555.0123 ext. 4567890";
    }
    void storedValuesReachTheSaveWhole()
    {
        QFETCH(QString, key);
        QFETCH(Field, field);
        QFETCH(QString, value);
        QJsonObject user = storedUser();
        user[key] = value;
        openWith(user);
        QCOMPARE(this->field(field)->text(), value);
        // A value cut or filtered on loading would differ from the record and bring up Save at
        // once.
        QVERIFY(!saveShown());
        // Edits an unrelated field, because Save appears only after a change. The save sends the
        // whole page, the untouched long value included.
        type(Field::initials, "X");
        QTRY_VERIFY(saveShown());
        QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(backend().lastRequestTo(kSavePath).has_value());
        QCOMPARE(backend().lastRequestTo(kSavePath)->json().value(key).toString(), value);
    }

    // Email and NPI are locked by different marks in the record: a true flag for the email, the
    // status "VALIDATED" for the NPI. With the values of storedUser() the email stays editable.
    void lockedWhenVerified()
    {
        QJsonObject user = storedUser();
        user["isEmailIdVerified"] = true;
        user["NPIStatus"] = "VALIDATED";
        openWith(user);
        for (Field f : {Field::email, Field::npi}) {
            QVERIFY(!field(f)->isEnabled());
            // The tick is found by the field's object name with "Verified" added, so a renamed
            // field needs its action renamed too.
            QAction* tick = field(f)->findChild<QAction*>(field(f)->objectName() + "Verified");
            QVERIFY(tick && tick->isVisible());
            // The field is greyed; its tick is drawn green all the same.
            const QImage seen = field(f)->grab().toImage();
            int green = 0;
            for (int y = 0; y < seen.height(); ++y)
                for (int x = seen.width() - 40; x < seen.width(); ++x) {
                    const QColor c = seen.pixelColor(x, y);
                    // Adds one for each pixel whose green is more than 40 above both red and blue.
                    // A pixel of 40, 160, 60 counts; a grey of 150, 150, 150 does not.
                    green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
                }
            // More than 20 such pixels are asked for, so a few tinted edge pixels are not taken
            // for a tick.
            QVERIFY2(green > 20, qPrintable(QString::number(green)));
        }
    }

    // Save shows while the page differs from the stored record, and hides again when the edit
    // is undone; name edits rewrite the format fields.
    void changeDetection()
    {
        // Each edit is undone by one Backspace. Save has to hide again, so the page is compared
        // with the record and does not merely remember that a key was pressed.
        openWith(storedUser());
        type(Field::firstName, "e");
        QTRY_VERIFY(saveShown());
        QCOMPARE(field(Field::displayFormat)->text(), QString("Inese Moreau"));
        QTest::keyClick(field(Field::firstName), Qt::Key_Backspace);
        QTRY_VERIFY(!saveShown());
        QCOMPARE(field(Field::displayFormat)->text(), QString("Ines Moreau"));

        // The same with a masked field that starts empty: going back to empty has to count as
        // unchanged.
        type(Field::phone, "5");
        QTRY_VERIFY(saveShown());
        QTest::keyClick(field(Field::phone), Qt::Key_Backspace);
        QTRY_VERIFY(!saveShown());
    }

    // An empty last name is a change, so Save does appear; the check comes on the click, which
    // shows a message and sends nothing.
    void saveNeedsBothNames()
    {
        openWith(storedUser());
        field(Field::lastName)->selectAll();
        field(Field::lastName)->setFocus();
        QTest::keyClick(field(Field::lastName), Qt::Key_Delete);
        QTRY_VERIFY(saveShown());
        QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
        // Waits for the work started by the click, so that a request sent by mistake would have
        // arrived before the list is read.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
        QVERIFY(m_app->window().findChildren<QLabel*>().size() > 0);
        bool shown = false;
        // Searches the labels of the whole window, so it does not matter where the message is
        // placed. Hidden labels do not count, since a message could exist without being shown.
        for (QLabel* l : m_app->window().findChildren<QLabel*>())
            shown = shown || (l->isVisible() && l->text() == ProfileInformationView::kLastNameRequired);
        QVERIFY(shown);
    }

    // Picking a display format shows the name in it; Save sends the code and keeps the shown
    // text as the new formatted display name.
    void displayFormatPickAndSave()
    {
        openWith(storedUser());
        QTest::mouseClick(field(Field::displayFormat), Qt::LeftButton);
        field(Field::displayFormat)->setFocus();
        QTRY_VERIFY(listOf(Field::displayFormat) &&
                    listOf(Field::displayFormat)->view() == SuggestionsList::View::rows);
        // The choices are the user's own name in each format, not the codes. This one belongs to
        // "L, F M": the middle name is empty, so nothing follows "Ines".
        QVERIFY(offered(Field::displayFormat).contains("Moreau, Ines"));
        choose(Field::displayFormat, "Moreau, Ines");
        QCOMPARE(field(Field::displayFormat)->text(), QString("Moreau, Ines"));
        QTRY_VERIFY(saveShown());
        QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(backend().lastRequestTo(kSavePath).has_value());
        const QJsonObject body = backend().lastRequestTo(kSavePath)->json();
        QCOMPARE(body.value("userNameDisplayFormat"), QJsonValue("L, F M"));
        // After the save the record equals the page again, so the button goes without a further
        // edit.
        QTRY_VERIFY(!saveShown());
        QCOMPARE(bloc().loaded()->userModel->formattedDisplayName, QString("Moreau, Ines"));
    }

    // A user who never chose a format: the page shows the name as title, first and last, and a
    // save sends empty codes, never the text "null".
    void formatCodesNotStored_data()
    {
        QTest::addColumn<QJsonValue>("code");
        // Undefined cannot be a value in a JSON object; it marks the row in which the keys are
        // left out altogether.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("JSON null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("null") << QJsonValue("null");
        QTest::newRow("NULL") << QJsonValue("NULL");
        QTest::newRow("blank") << QJsonValue(" ");
    }
    void formatCodesNotStored()
    {
        QFETCH(QJsonValue, code);
        const QStringList keys{"usernamedisplayformat", "usernamereportformat", "usernamegrossformat"};
        QJsonObject user = storedUser();
        // Removes the key for the Undefined row and writes the code otherwise. The void casts give
        // both branches the same type, which the conditional operator needs.
        for (const QString& key : keys)
            code.isUndefined() ? void(user.remove(key)) : void(user.insert(key, code));
        openWith(user);
        for (Field f : {Field::displayFormat, Field::reportFormat, Field::grossFormat})
            QCOMPARE(field(f)->text(), QString("Dr. Ines Moreau"));
        // The fallback name is only for display. If it counted as a chosen format, the page would
        // open with Save showing.
        QVERIFY(!saveShown());

        type(Field::phone, "5");
        QTRY_VERIFY(saveShown());
        QTest::mouseClick(m_view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(backend().lastRequestTo(kSavePath).has_value());
        const QJsonObject body = backend().lastRequestTo(kSavePath)->json();
        // The save uses other key names than the stored record: userNameDisplayFormat in the body,
        // usernamedisplayformat in the record.
        for (const char* key : {"userNameDisplayFormat", "userNameReportFormat", "userNameGrossFormat"})
            QCOMPARE(body.value(key), QJsonValue(""));
        QTRY_VERIFY(!saveShown());
        // Although the code sent is empty, the formatted name kept in the model is the one the
        // page shows.
        QCOMPARE(bloc().loaded()->userModel->formattedDisplayName, QString("Dr. Ines Moreau"));
    }

    void citySearchFromTheThirdLetter()
    {
        openWith(storedUser());
        field(Field::city)->clear();
        field(Field::city)->setFocus();
        QTRY_VERIFY(listOf(Field::city));
        // Counts from here, since opening and clearing the field may already have made requests.
        // Only the difference is judged.
        const qsizetype before = backend().requestsTo(kZipPath).size();
        QTest::keyClicks(field(Field::city), "Po");
        // Nothing to observe: past the suggestions' debounce a look-up would have gone out.
        settle(SuggestionsFetcher::kDebounceMs + 100);
        QCOMPARE(backend().requestsTo(kZipPath).size(), before);
        QTest::keyClicks(field(Field::city), "r");
        // One more request, not three: the first two letters add none, and the third sends "Por"
        // as a whole.
        QTRY_COMPARE(backend().requestsTo(kZipPath).size(), before + 1);
        QCOMPARE(backend().lastRequestTo(kZipPath)->json().value("city"), QJsonValue("Por"));
        QTRY_COMPARE(offered(Field::city), QStringList({"Portland"}));
    }

    // A search without a match shows its message whole, in a box 100 high.
    void emptySearchShowsItsWholeBox()
    {
        // "Zzq" has the three letters a search needs but no match in the fake data, so the list
        // changes to its message view.
        openWith(storedUser());
        field(Field::city)->clear();
        field(Field::city)->setFocus();
        QTest::keyClicks(field(Field::city), "Zzq");
        QTRY_VERIFY(listOf(Field::city) && listOf(Field::city)->view() == SuggestionsList::View::noItems);
        QFrame* box = m_view->picker(Field::city)->suggestionsBox().overlay();
        QTRY_COMPARE(box->height(), 100);
        auto* text = box->findChild<QLabel*>("noItemsFoundText");
        QCOMPARE(text->text(), QString("No Suggestions Found"));
        // Moves the label's rectangle into the box's coordinates and asks that it lie inside, so
        // text cut off at an edge fails even when the height is right.
        QVERIFY(box->rect().contains(QRect(text->mapTo(box, QPoint(0, 0)), text->size())));
    }

    // The page starts with Austin, Texas. Picking one zip code replaces city and state too, so the
    // three fields stay in agreement.
    void zipPickFillsCityAndState()
    {
        openWith(storedUser());
        // Without this the digits would be added to the stored "78701" and the search would look
        // for another number.
        field(Field::zip)->clear();
        field(Field::zip)->setFocus();
        QTRY_VERIFY(listOf(Field::zip));
        QTest::keyClicks(field(Field::zip), "972");
        QTRY_COMPARE(offered(Field::zip), QStringList({"97201"}));
        choose(Field::zip, "97201");
        QCOMPARE(field(Field::zip)->text(), QString("97201"));
        QCOMPARE(field(Field::city)->text(), QString("Portland"));
        QCOMPARE(field(Field::state)->text(), QString("Oregon"));
        QTRY_VERIFY(saveShown());
    }

    void leavingWithEditsDiscardsThem()
    {
        openWith(storedUser());
        type(Field::street, "Elm");
        // Waits for the bloc's own flag, since the call below is given the bloc and not the page.
        QTRY_VERIFY(bloc().isProfileDataChanged());
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(&bloc());
        QTRY_VERIFY(!bloc().isProfileDataChanged());
        m_app->window().navigator().pop();
        // Opens a second page after the first was popped. An empty street shows that "Elm" was
        // kept neither in the session nor in the bloc.
        openWith(storedUser());
        QCOMPARE(field(Field::street)->text(), QString());
    }
};

// Each test method and data row runs in one process with one application object, so init() and
// cleanup() have to reset the shared singletons.
QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
