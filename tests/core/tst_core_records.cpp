// The response envelope and the signed-in user record, read from replies shaped like the real ones.
#include "FakeBackend.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"
#include "data/models/UserModel.h"

#include <QtTest>

namespace {

// Text that does not parse gives an empty object, not an error, so a typo in a row's body is read
// as {}.
QJsonObject parse(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Takes the first entry of content.UserInformations. Each call builds a new object, so a test may
// change its copy freely. A missing step on the way yields an empty object and not a failure here.
QJsonObject fixtureUser()
{
    const QJsonObject reply = fake::FakeBackend::fixture("client/loggedinuserdetails_reply.json").toObject();
    return reply["content"].toObject()["UserInformations"].toArray().first().toObject();
}

} // namespace

// The envelope tests feed in short hand-written bodies. Most user tests start from the fixture
// user and change one value, so a failing row points to the field it names.
class TestCoreRecords : public QObject {
    Q_OBJECT
private slots:
    // --- Response envelope ------------------------------------------------------------------

    void envelope_data()
    {
        // The expected texts show how reading works: numbers and flags become text, and a missing
        // or null value becomes the text "null".
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusCode");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("empty");

        QTest::newRow("success with a list") << QByteArray(R"({"status":"Success","statusMessage":"OK",)"
                                                           R"("content":[{"caseId":1}],"statusCode":200})")
                                             << "Success"
                                             << "200" << true << false;
        // The status is compared without regard to case, yet the field keeps the spelling that was
        // sent.
        QTest::newRow("success in capitals")
            << QByteArray(R"({"status":"SUCCESS","statusCode":"200"})") << "SUCCESS"
            << "200" << true << false;
        // An empty result is a failure whose code contains 204, so "nothing found" can be told
        // apart from a real error such as the 400 row below.
        QTest::newRow("204 as a number")
            << QByteArray(R"({"status":"Failure","statusMessage":"204 No Content",)"
                          R"("content":null,"statusCode":204})")
            << "Failure"
            << "204" << false << true;
        QTest::newRow("204 as a text")
            << QByteArray(R"({"status":"failure","statusCode":"204"})") << "failure"
            << "204" << false << true;
        // The code is searched for 204, not compared with it; an equality test would fail this
        // row.
        QTest::newRow("204 inside a longer code")
            << QByteArray(R"({"status":"Failure","statusCode":"HTTP 204"})") << "Failure"
            << "HTTP 204" << false << true;
        QTest::newRow("plain failure")
            << QByteArray(R"({"status":"Failure","statusMessage":"Case not found",)"
                          R"("statusCode":400})")
            << "Failure"
            << "400" << false << false;
        // Success takes priority: a 204 alone does not make the result empty.
        QTest::newRow("success with 204 is not empty")
            << QByteArray(R"({"status":"Success","statusCode":204})") << "Success"
            << "204" << true << false;
        // Neither check holds here. The status reads as "null", which is not success, but it is
        // not a failure either, so the 204 does not count. Writing the empty check as "not
        // success" would break this row.
        QTest::newRow("no status") << QByteArray(R"({"statusCode":204})") << "null"
                                   << "204" << false << false;
        // Key names are case-sensitive, unlike the status value, so both fields fall back to
        // "null".
        QTest::newRow("key differs in case")
            << QByteArray(R"({"Status":"Success","StatusCode":200})") << "null"
            << "null" << false << false;
        QTest::newRow("status as a flag") << QByteArray(R"({"status":true,"statusCode":null})") << "true"
                                          << "null" << false << false;
    }

    void envelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        QFETCH(QString, statusCode);
        QFETCH(bool, success);
        QFETCH(bool, empty);
        const CommonResponseModel m = CommonResponseModel::fromJson(parse(body));
        QCOMPARE(m.status, status);
        QCOMPARE(m.statusCode, statusCode);
        QCOMPARE(m.isSuccess(), success);
        QCOMPARE(m.isEmptyResult(), empty);
    }

    void envelopeContentKeptAsSent_data()
    {
        // Unlike the status fields, content is not turned into text. It keeps its JSON type so
        // that callers can tell a list, an object and a plain value apart.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("content");
        QTest::newRow("array") << QByteArray(R"({"content":[1,"a"]})") << QJsonValue(QJsonArray{1, "a"});
        QTest::newRow("object") << QByteArray(R"({"content":{"UserInformations":[]}})")
                                << QJsonValue(QJsonObject{{"UserInformations", QJsonArray{}}});
        // Empty text, 0 and false are real content and must not be folded into "no content".
        QTest::newRow("empty text") << QByteArray(R"({"content":""})") << QJsonValue(QString(""));
        QTest::newRow("number") << QByteArray(R"({"content":0})") << QJsonValue(0);
        QTest::newRow("flag") << QByteArray(R"({"content":false})") << QJsonValue(false);
        // A null and a missing key both end up as Undefined, so after reading they can no longer
        // be told apart.
        QTest::newRow("null") << QByteArray(R"({"content":null})") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing") << QByteArray(R"({})") << QJsonValue(QJsonValue::Undefined);
    }

    void envelopeContentKeptAsSent()
    {
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, content);
        const CommonResponseModel m = CommonResponseModel::fromJson(parse(body));
        QCOMPARE(m.content, content);
    }

    void envelopeWritesItsFiveKeys()
    {
        // Writing emits all five keys even for an empty envelope. Undefined content is written as
        // JSON null, which keeps its key in the object, while the unread text fields come out as
        // the four-letter text "null".
        const QJsonObject empty = CommonResponseModel::fromJson({}).toJson();
        QCOMPARE(empty, (QJsonObject{{"status", "null"},
                                     {"statusMessage", "null"},
                                     {"content", QJsonValue::Null},
                                     {"statusCode", "null"},
                                     {"extendedattribute", QJsonValue::Null}}));
        const QJsonObject reply =
            fake::FakeBackend::fixture("client/loggedinuserdetails_reply.json").toObject();
        const QJsonObject written = CommonResponseModel::fromJson(reply).toJson();
        QCOMPARE(written["content"], reply["content"]);
        // The code is held as text and written as text, so a numeric 200 does not come back as a
        // number.
        QCOMPARE(written["statusCode"], QJsonValue("200"));
    }

    // --- Signed-in user ---------------------------------------------------------------------

    void userFromRealReply()
    {
        const UserModel u = UserModel::fromMap(fixtureUser());
        QCOMPARE(u.formattedDisplayName, QString("Okafor, Renata J"));
        QCOMPARE(u.organizationId, 1045);
        QCOMPARE(u.userId, 88213);
        QCOMPARE(u.accountId, 5521);
        QCOMPARE(u.statusMessage, QString("null")); // null reads as the text "null"
        QCOMPARE(u.error, QString(""));
        QCOMPARE(u.sessionTimeOut, 30);
        QCOMPARE(u.zip, QString("60614")); // a number in a text field keeps its digits
        QCOMPARE(u.isEmailIdVerified, true);
        QCOMPARE(u.roles.size(), 2);
        // A role's user id is optional: the first role carries one, the second has none, and that
        // is not an error.
        QCOMPARE(u.roles[0].userId, std::optional<qint64>(88213));
        QCOMPARE(u.roles[1].userId, std::nullopt);
        QCOMPARE(u.locations.size(), 2);
        QCOMPARE(u.locations[1].accountGuid, QString("null"));
        QCOMPARE(u.locations[1].accountId, 7002);
    }

    void userWithOnlyStatusMessage()
    {
        // Missing keys never throw at this level. Each kind of field has its own fallback: the
        // text "null", -1 for numbers, false for the flag and an empty list for roles and
        // locations.
        const UserModel u = UserModel::fromMap({{"statusMessage", "No account in this tenant"}});
        QCOMPARE(u.statusMessage, QString("No account in this tenant"));
        for (const QString& text : {u.title, u.firstName, u.email, u.loginName, u.error, u.timeZone, u.zip,
                                    u.NPIStatus, u.userState})
            QCOMPARE(text, QString("null"));
        QCOMPARE(u.organizationId, -1);
        QCOMPARE(u.userId, -1);
        QCOMPARE(u.accountId, -1);
        QCOMPARE(u.sessionTimeOut, -1);
        QCOMPARE(u.isEmailIdVerified, false);
        QVERIFY(u.roles.isEmpty());
        QVERIFY(u.locations.isEmpty());
    }

    void sessionTimeOut_data()
    {
        // The timeout is read more leniently than the ids: numeric text is accepted, and a value
        // that cannot be used gives -1 instead of an exception.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QJsonValue(30) << qint64(30);
        QTest::newRow("text") << QJsonValue("30") << qint64(30);
        QTest::newRow("non-numeric text") << QJsonValue("thirty") << qint64(-1);
        // A fraction is neither rounded nor cut to 30; it counts as unusable.
        QTest::newRow("fraction") << QJsonValue(30.5) << qint64(-1);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(-1);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(-1);
    }

    void sessionTimeOut()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QJsonObject map = fixtureUser();
        // Undefined stands for "key not there", which a row cannot express with a JSON value.
        if (value.isUndefined())
            map.remove("sessionTimeOut");
        else
            map["sessionTimeOut"] = value;
        QCOMPARE(UserModel::fromMap(map).sessionTimeOut, expected);
    }

    void userReadFails_data()
    {
        // A missing key may have a fallback, but a value of the wrong type throws. Each row puts
        // one such value, or one missing required key, into an otherwise good user.
        QTest::addColumn<QString>("path"); // "key" of the user, "roles/0/key" or "locations/0/key"
        QTest::addColumn<QJsonValue>("value");
        // The same kind of text is accepted for sessionTimeOut, but ids must be JSON numbers.
        QTest::newRow("organizationId as text") << "organizationId" << QJsonValue("1045");
        // A fractional id throws, where a fractional timeout would quietly become -1.
        QTest::newRow("userId fractional") << "userId" << QJsonValue(1.5);
        QTest::newRow("accountId as flag") << "accountId" << QJsonValue(true);
        QTest::newRow("email flag as text") << "isEmailIdVerified" << QJsonValue("true");
        // An object is not taken as a list of one, even though it looks like a role.
        QTest::newRow("roles as object") << "roles" << QJsonValue(QJsonObject{{"roleName", "x"}});
        QTest::newRow("locations as text") << "locations" << QJsonValue("[]");
        // The list itself is valid here; the failure comes from reading its item.
        QTest::newRow("role item not an object") << "roles" << QJsonValue(QJsonArray{"Grosser"});
        // isPrimary is required, while a role without roleName still reads, as the bare user in
        // textForms() shows.
        QTest::newRow("role without isPrimary") << "roles/0/isPrimary" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("role isPrimary as 1") << "roles/0/isPrimary" << QJsonValue(1);
        // Optional means the key may be absent. Once present, the id must still be a number.
        QTest::newRow("role userId as text") << "roles/0/userId" << QJsonValue("88213");
        // Locations are stricter than the user: a missing accountId throws here but gives -1 at
        // the top level. The index is 1, so items after the first are checked too.
        QTest::newRow("location without accountId")
            << "locations/1/accountId" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("location organizationId null")
            << "locations/0/organizationId" << QJsonValue(QJsonValue::Null);
    }

    void userReadFails()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QJsonObject map = fixtureUser();
        const QStringList parts = path.split('/');
        if (parts.size() == 1) {
            map[path] = value;
        } else {
            // JSON arrays and objects are values, so list and item are copies, and changing them
            // leaves map untouched. "roles/0/userId" splits into the list "roles", index 0 and key
            // "userId".
            QJsonArray list = map[parts[0]].toArray();
            QJsonObject item = list[parts[1].toInt()].toObject();
            if (value.isUndefined())
                item.remove(parts[2]);
            else
                item[parts[2]] = value;
            // The changed item goes back into the list and the list back into the map. Without
            // either step the fixture would be read unchanged and nothing would throw.
            list[parts[1].toInt()] = item;
            map[parts[0]] = list;
        }
        QVERIFY_THROWS_EXCEPTION(JsonReadError, UserModel::fromMap(map));
    }

    void userFromJsonNeedsAnObject_data()
    {
        // Three ways to have no object: valid JSON of another type, text cut off halfway, and no
        // text at all.
        QTest::addColumn<QString>("text");
        QTest::newRow("array") << "[]";
        QTest::newRow("broken") << "{\"title\": ";
        QTest::newRow("empty") << "";
    }

    void userFromJsonNeedsAnObject()
    {
        QFETCH(QString, text);
        // Both readers must report the problem by throwing, not by returning a record filled with
        // fallbacks.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, UserModel::fromJson(text));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, UserLocationModel::fromJson(text));
    }

    void userRoundTrip()
    {
        const UserModel u = UserModel::fromMap(fixtureUser());
        const UserModel back = UserModel::fromJson(u.toJson());
        // This holds although the first role had user id 88213 and comes back without one, so role
        // equality cannot include that id.
        QCOMPARE(back, u);
        // Fields outside equality come back too.
        QCOMPARE(back.timeZone, u.timeZone);
        QCOMPARE(back.sessionTimeOut, 30);
        QCOMPARE(back.statusMessage, QString("null"));
        QCOMPARE(back.isEmailIdVerified, true);
        QCOMPARE(back.locations[1].accountId, 7002);
        // Roles lose their user id: it is never written.
        QCOMPARE(back.roles[0].userId, std::nullopt);
        QVERIFY(!u.roles[0].toJson().contains("userId"));
    }

    void userMapKeyOrder()
    {
        const UserModel u = UserModel::fromMap(fixtureUser());
        // QJsonObject sorts its keys, which would hide the written order, so the text is parsed
        // with OrderedJson instead.
        const QStringList keys = OrderedJson::parse(u.toJson().toUtf8()).keys();
        // Adding or removing a written field changes this count. Together with the two order
        // checks it fixes the first 17 keys and the last one; the 22 in between are only counted.
        QCOMPARE(keys.size(), 40);
        QCOMPARE(keys.mid(0, 17),
                 QStringList({"title", "firstName", "lastName", "middleInitials", "commonKey", "gender",
                              "email", "formattedDisplayName", "organizationId", "deploymentKey", "userId",
                              "organizationName", "accountId", "loginName", "roles", "locations",
                              "statusMessage"}));
        QCOMPARE(keys.last(), QString("userState"));
        // The comparison is on the exact text, so key order and the compact form without spaces
        // both matter.
        QCOMPARE(u.roles[0].toJson(), QString(R"({"roleName":"Histotechnician","isPrimary":true})"));
        // The raw strings use the delimiter j because the display name ends in a bracket followed
        // by a quote, which would close a plain raw string early.
        QCOMPARE(
            u.locations[0].toJson(),
            QString(
                R"j({"userOrg":"Northside Main Lab","organizationId":2001,"accountName":"Northside Main",)j"
                R"j("displayName":"Main Lab (Chicago)","accountGuid":"8d5e2f10-4b7a-4c1e-9f3d-2a6b8c0d1e2f",)j"
                R"j("accountId":7001})j"));
        // Numbers and the flag stay numbers and a flag.
        const QJsonObject written = json::parseObject(u.toJson());
        QVERIFY(written["userId"].isDouble());
        QVERIFY(written["sessionTimeOut"].isDouble());
        QVERIFY(written["isEmailIdVerified"].isBool());
    }

    void equality_data()
    {
        // Each row replaces one key of the fixture user and says whether the two users must still
        // be equal. The first four change fields outside equality, the next three change fields
        // inside it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("equal");
        QTest::newRow("timeZone") << "timeZone" << QJsonValue("Europe/Berlin") << true;
        QTest::newRow("sessionTimeOut") << "sessionTimeOut" << QJsonValue(90) << true;
        QTest::newRow("error") << "error" << QJsonValue("Locked") << true;
        QTest::newRow("phone") << "phone" << QJsonValue("000") << true;
        QTest::newRow("email") << "email" << QJsonValue("other@lab.example") << false;
        QTest::newRow("loginName") << "loginName" << QJsonValue("other") << false;
        QTest::newRow("userId") << "userId" << QJsonValue(1) << false;
        // Only the first role's user id differs, 1 instead of 88213; names, flags and order match
        // the fixture.
        QTest::newRow("role userId only")
            << "roles"
            << QJsonValue(QJsonArray{
                   QJsonObject{{"roleName", "Histotechnician"}, {"isPrimary", true}, {"userId", 1}},
                   QJsonObject{{"roleName", "Grosser"}, {"isPrimary", false}}})
            << true;
        // The same two roles in swapped order make the users differ, because the lists are
        // compared by position.
        QTest::newRow("roles reordered")
            << "roles"
            << QJsonValue(QJsonArray{QJsonObject{{"roleName", "Grosser"}, {"isPrimary", false}},
                                     QJsonObject{{"roleName", "Histotechnician"}, {"isPrimary", true}}})
            << false;
    }

    void equality()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, equal);
        const QJsonObject base = fixtureUser();
        QJsonObject changed = base;
        changed[key] = value;
        const UserModel a = UserModel::fromMap(base);
        const UserModel b = UserModel::fromMap(changed);
        QCOMPARE(a == b, equal);
        // Equal users must have equal hashes, or QHash and QSet lookups would miss them. Nothing
        // is demanded of unequal users, since different values may share a hash.
        if (equal)
            QCOMPARE(qHash(a), qHash(b));
    }

    void locationEqualityIgnoresAccountId()
    {
        // The same map is changed step by step, so the last read carries both the new account id
        // and the new name. The first comparison shows that the id does not count, which leaves
        // the name as the cause of the difference.
        QJsonObject map = fixtureUser()["locations"].toArray().first().toObject();
        const UserLocationModel a = UserLocationModel::fromMap(map);
        map["accountId"] = 9999;
        const UserLocationModel b = UserLocationModel::fromMap(map);
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        map["displayName"] = "Other";
        QVERIFY(!(UserLocationModel::fromMap(map) == a));
    }

    void textForms()
    {
        const UserModel u = UserModel::fromMap(fixtureUser());
        QCOMPARE(u.roles[1].toString(), QString("UserRoleModel(roleName: Grosser, isPrimary: false)"));
        // The text form leaves out accountId, the same field that location equality ignores.
        QCOMPARE(u.locations[1].toString(),
                 QString("UserLocationModel(userOrg: Northside Satellite, organizationId: 2002, accountName: "
                         "Northside Sat, displayName: Satellite (Evanston), accountGuid: null)"));
        // The role gives only isPrimary, which it must have; its missing name then prints as null.
        const UserModel bare =
            UserModel::fromMap({{"firstName", "A"}, {"roles", QJsonArray{QJsonObject{{"isPrimary", true}}}}});
        // The text shows the first 16 fields in the order they are written to JSON. Fields that
        // equality ignores, such as timeZone and sessionTimeOut, do not appear.
        QCOMPARE(
            bare.toString(),
            QString(
                "UserModel(title: null, firstName: A, lastName: null, middleInitials: null, commonKey: null, "
                "gender: null, email: null, formattedDisplayName: null, organizationId: -1, deploymentKey: "
                "null, userId: -1, organizationName: null, accountId: -1, loginName: null, roles: "
                "[UserRoleModel(roleName: null, isPrimary: true)], locations: [])"));
    }
};

// No window system is needed here either, as the tests only read and write records.
QTEST_GUILESS_MAIN(TestCoreRecords)
#include "tst_core_records.moc"
