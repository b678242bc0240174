// The image popups' headless half against the fake back end: case images (subcategory, filters,
// counts, upload, deletion, download, attachment names) and receiving package images (upload and
// deletion objects, the list kept in step with the receiving station, download), and the pending
// picture's lifetime.
#include "FakeStations.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/AppConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/OrderedJson.h"
#include "data/repository/CaseImagesRepo.h"
#include "data/repository/ImagePopUpRepository.h"
#include "data/repository/Written.h"
#include "routes/ImagePopupRoutes.h"
#include "utils/Bloc.h"
#include "utils/Connectivity.h"
#include "utils/FileUtils.h"
#include "utils/PendingImage.h"
#include "utils/TempFolder.h"
#include "view/case_images/bloc/CaseImagesBloc.h"
#include "view/case_images/bloc/CaseImagesRules.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/navbar/bloc/NavbarBloc.h"

#include <QDir>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;
using namespace image_popup;

namespace {

// The paths serve both to read back what was sent and to place a fault on one endpoint, so a
// failing upload leaves the list and count requests working.
const QString kSavePath = QStringLiteral("/api/v2/savecaseattachments");
const QString kListPath = QStringLiteral("/api/v2/fetchattachments");
const QString kContentPath = QStringLiteral("/api/v2/getattachmentcontent");
const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");
const QString kReceivingSave = QStringLiteral("/api/v1/receiving/saveattachment");
const QString kDownload = QStringLiteral("/api/v1/frozen/downloadreport");
constexpr qint64 kCase = 5101; // three embedding pictures in mixed letter case, one without subcategory

// Reports a connection at once, so the outcome of an upload or download depends on the fake back
// end alone and not on the network of the machine running the tests.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Returned by value although QSettings cannot be copied: C++17 builds the result in the caller's
// place. Each call opens the same store, so a value set through one temporary is seen by the next.
QSettings prefs()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
}

// No value removes the key rather than storing an empty text, which lets a test tell "never
// chosen" from "chosen but unknown".
void setStation(const std::optional<QString>& name)
{
    if (name)
        prefs().setValue(SharedPref::kModuleKey, *name);
    else
        prefs().remove(SharedPref::kModuleKey);
    // The value was written underneath SharedPref, so it has to read the store again before the
    // code under test asks for the station.
    SharedPref::instance().reload();
}

// Comparing the names as a list checks order and duplicates too, not just which pictures are
// present.
QStringList names(const QList<CaseSupplementalsModel>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << s.attachmentName;
    return out;
}

QStringList names(const QList<ReceivingAttachment>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << s.attachmentName;
    return out;
}

// In the order the fake's reply gives them. The deletion test relies on the positions: it removes
// index 1 and expects 0 and 2 to remain.
const QStringList kEmbeddingPictures{"S24123_Leftarm_A_1_20240501120000.JPG", "block-overview.png",
                                     "block-detail.jpg"};

} // namespace

// Every test function, and every data row of it, runs between its own init() and cleanup(), so
// each starts with a new back end, screen, composition and folder. What lives longer is the
// process-wide state (session, preferences, configuration) and the two services held by value,
// which is why those are reset by hand.
class TestImagePopups : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    std::unique_ptr<QTemporaryDir> m_files;
    // Not owned: it points into the station that the composition holds. It is set by the factory
    // in init() and is valid only until the composition is reset.
    FakeReceivingStation* m_receiving = nullptr;
    Online m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    // Fetched anew at each use. The tests add an event through one call and read the state through
    // the next, so within a test both must reach the same instance.
    CaseImagesBloc& images() { return m_composition->get<CaseImagesBloc>(); }
    ImagePopUpBloc& packageImages() { return m_composition->get<ImagePopUpBloc>(); }

    // The folder must exist already, since QFile creates no directories; tests that use "private/"
    // make it first. The file is closed when the function returns, so its bytes are on disk before
    // the path is handed to an event.
    QString makeFile(const QString& name, const QByteArray& bytes = "picture-bytes")
    {
        const QString path = m_files->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // Falls back to an empty state so that a check made too early fails as a comparison instead of
    // following a null pointer. An empty list thus looks the same loaded or not; where the
    // difference matters, ask images().loaded(). Copy what you need out of the result before
    // adding an event, because the next state replaces it.
    const CaseImagesLoaded& caseLoaded()
    {
        static const CaseImagesLoaded none;
        return images().loaded() ? *images().loaded() : none;
    }
    // The images of a case open on a station screen, whose badges show that case.
    void loadCase(qint64 caseId = kCase)
    {
        NavbarBloc& navbar = m_composition->get<NavbarBloc>();
        // Skipped when the badges already show the case, so a second load in the same test adds no
        // badge request of its own to the number of count requests.
        if (navbar.caseId() != caseId) {
            navbar.add(GetCaseAttributeCount{caseId});
            // A failed check in a helper returns from the helper only; the calling test goes on to
            // its next line.
            QTRY_VERIFY(std::holds_alternative<NavbarLoaded>(navbar.state()));
        }
        images().add(GetAttachmentsCommonEvent{caseId, false});
        // Waits for the overlay as well as the list, because tests count overlays: this load
        // accounts for the first one closed, and a deletion or download after it waits for the
        // second.
        QTRY_VERIFY(images().loaded() && !screen().isLoaderVisible());
    }
    // The upload endpoint takes an array with one object in it. Any other shape gives an empty
    // value here, so the field checks of the caller fail rather than reading the wrong element.
    OrderedJson lastSupplement()
    {
        const auto last = backend().lastRequestTo(kSavePath);
        const OrderedJson body = last ? OrderedJson::parse(last->body) : OrderedJson();
        return body.isArray() && body.size() == 1 ? body.at(0) : OrderedJson();
    }
    // The two stored attachments of facility 3101 of package 5501, as the receiving screen loads them.
    QList<ReceivingAttachment> storedAttachments()
    {
        // Read from the fake's store at each call, not from the bloc, so it tells what the server
        // really holds: two records at the start, three once an upload was applied.
        QList<ReceivingAttachment> out;
        for (const QJsonValue& item : backend().store().value(fake::packageimages::kAttachments).toArray())
            out << ReceivingAttachment::fromJson(item["attachment"].toObject());
        return out;
    }
    // The station and the popup's bloc start from the same list, which lets later checks compare
    // the two. The bloc takes the list before add() returns, so callers read loaded() without
    // waiting.
    void openPackage()
    {
        PackageLocationDetails facility;
        facility.facilityAccountID = 3101;
        facility.attachements = storedAttachments();
        PackageDetailsModel package;
        package.trackingNumber = "1Z999AA10123456784";
        package.packageId = 5501;
        package.packageLocationDetails = {facility};
        // Index 0 selects the only facility of the package. Each call counts as a new load, even
        // with the same tracking number, and one test depends on that.
        m_receiving->open(package, 0);
        packageImages().add(LoadAttachements{facility.attachements});
    }
    // The package id is a parameter so that a test can send 0, a package not yet stored. The
    // author is 5012, the user signed in by init(), whereas the second stored record belongs to
    // 5013.
    OrderedJson uploadFor(qint64 packageId, const QString& name, const QByteArray& bytes)
    {
        ImagePopUpRepository::Upload u;
        u.packageId = packageId;
        u.trackingNumber = "1Z999AA10123456784";
        u.attachmentName = name;
        u.fileData = QString::fromLatin1(bytes.toBase64());
        u.createdBy = 5012;
        // The 41 milliseconds are chosen to show the padding: the text must end in ".041", not
        // ".41".
        u.createdDate =
            ImagePopUpRepository::createdDateText(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2, 41)));
        u.userDiplayName = "Moreau, Ines";
        u.workStationId = "WS-3";
        u.facilityAccountID = 3101;
        return ImagePopUpRepository::uploadObject(u);
    }

private slots:
    // The order matters: the back end runs before anything can call it, the fake station is
    // registered before the composition is first asked for one, and the storage is replaced before
    // the session writes to it.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        m_composition = std::make_unique<CorvaLog>();
        // The raw pointer is taken before ownership passes to the composition, as the tests need
        // the fake's recorded changes and the interface does not offer them.
        m_composition->registerFactory<ReceivingStationInterface>([this](CorvaLog&) {
            auto station = std::make_unique<FakeReceivingStation>();
            m_receiving = station.get();
            return station;
        });
        // Asked for once here so that the factory runs and m_receiving is set before the first
        // openPackage().
        m_composition->get<ReceivingStationInterface>();
        // Assigning a new folder destroys the one of the previous test together with its files.
        // Downloads are pointed inside it below, so nothing is left in the user's own folder.
        m_files = std::make_unique<QTemporaryDir>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        // The storage object outlives a single test, and the session manager keeps values of its
        // own. Both are emptied, otherwise the user of an earlier test would still be signed in,
        // or still be signed out after the "nobody signed in" row.
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(
            {{"firstName", "Ines"}, {"userId", 5012}, {"organizationId", 1001}, {"error", ""}})));
        // Clears what an earlier row stored. The reload must come before the new workstation id
        // and station are set, so that they start from an empty store.
        prefs().clear();
        SharedPref::instance().reload();
        SharedPref::instance().setWorkStationId("WS-3");
        setStation("embedding");
        Utils::setDownloadsFolder(m_files->filePath("Downloads"));
    }

    // Process-wide pointers are withdrawn first, while the objects they name still exist.
    void cleanup()
    {
        Utils::setDownloadsFolder({});
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        // The blocs go before the screen they show messages on and the back end they call.
        m_composition.reset();
        // The station was destroyed with the composition, so the pointer would dangle.
        m_receiving = nullptr;
        m_screen.reset();
        m_fixture.reset();
        // The "too large" row lowers the limit to 10 bytes for the whole process. Setting it back
        // to 25 MiB (26,214,400 bytes) here works even when that test ended early on a failed
        // check.
        AppConfig config = AppConfig::current();
        config.maxUploadBytes = qint64(25) * 1024 * 1024;
        AppConfig::setCurrent(config);
    }

    // ---- case images ---------------------------------------------------------------------------

    void stationSubCategoryAndList_data()
    {
        // A QVariant, because an invalid one can stand for "no key stored", which a QString column
        // could not tell from an empty name.
        QTest::addColumn<QVariant>("station");
        QTest::addColumn<QString>("subCategory");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("embedding") << QVariant("embedding") << "Embedding Images" << kEmbeddingPictures;
        QTest::newRow("unset") << QVariant() << "" << QStringList{"bench-photo.jpg"};
        // The station name is matched exactly: a capital letter or a trailing blank is enough to
        // lose the embedding subcategory, and the list then holds only the picture stored without
        // one.
        QTest::newRow("other letter case") << QVariant("Embedding") << "" << QStringList{"bench-photo.jpg"};
        QTest::newRow("with a blank") << QVariant("embedding ") << "" << QStringList{"bench-photo.jpg"};
        QTest::newRow("grossing") << QVariant("grossing") << "" << QStringList{"bench-photo.jpg"};
    }
    void stationSubCategoryAndList()
    {
        QFETCH(QVariant, station);
        QFETCH(QString, subCategory);
        QFETCH(QStringList, listed);
        setStation(station.isValid() ? std::optional<QString>(station.toString()) : std::nullopt);
        QCOMPARE(CaseImagesRepo::stationSubCategory(), subCategory);
        loadCase();
        // Kept in the reply's order, whatever the letter case of "Embedding Images".
        QCOMPARE(names(caseLoaded().caseImages), listed);
        // The count is that of the filtered list, not of all attachments of the case: 3 at
        // embedding, 1 in each of the other rows.
        QCOMPARE(caseLoaded().imageCount, listed.size());
        // Category and case id are the same for every station in the table, whatever subcategory
        // it shows.
        const QJsonObject asked = backend().lastRequestTo(kListPath)->json();
        QCOMPARE(asked["category"], QJsonValue("pattach"));
        QCOMPARE(asked["caseId"], QJsonValue(kCase));
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().loadersClosed, 1);
        // The badge counts of the case shown follow whatever the outcome (after the screen's own).
        QTRY_COMPARE(backend().requestsTo(kCountsPath).size(), 2);
    }

    void countBeforeTheListAndFailedList()
    {
        // The count event takes effect at once and makes a loaded state with no pictures in it, so
        // a count of 5 beside an empty list is a valid state.
        images().add(ImageCountEvent{kCase, 5});
        QCOMPARE(caseLoaded().imageCount, 5);
        QVERIFY(caseLoaded().caseImages.isEmpty());
        QVERIFY(!caseLoaded().isCaseSupplementLoading);
        // The popup's own load replaces both; add mode shows no overlay.
        images().add(GetAttachmentsCommonEvent{kCase, true});
        QVERIFY(std::holds_alternative<CaseImagesInitial>(images().state()));
        // The reply brings the real number: the 5 announced before gives way to the 3 pictures
        // found.
        QTRY_VERIFY(images().loaded());
        QCOMPARE(caseLoaded().imageCount, 3);
        QCOMPARE(screen().loadersShown, 0);
        // A failed list is an empty loaded list, not an error state.
        backend().setFault(kListPath, fake::Fault{500});
        loadCase();
        // loadCase() could only return normally because the failure still ended in a loaded state.
        // The 3 from the previous load must be gone, not kept as a stale number.
        QCOMPARE(caseLoaded().imageCount, 0);
        QVERIFY(caseLoaded().caseImages.isEmpty());
        QVERIFY(screen().snackBars.isEmpty());
    }

    // The embedding screen opened another case while a photo uploaded: that load hands over only its
    // count, and the upload's reply, landing after, is the old case's and changes nothing.
    void uploadReplyAfterAnotherCaseOpenedKeepsItsCount()
    {
        loadCase();
        const QString path = makeFile("photo.jpg");
        // Only one upload is held, and its reply waits until the test releases it, which fixes the
        // order of events without any timing.
        backend().setFault(kSavePath, {.remaining = 1, .hold = true});
        images().add(SaveCaseSupplementImagesEvent{kCase, path, "Embedding", "photo.jpg", 1});
        // The upload must have reached the server before the case changes; otherwise the test
        // would only cover an upload that starts afterwards.
        QTRY_COMPARE(backend().heldCount(kSavePath), 1);
        images().add(ImageCountEvent{kCase + 1, 0});
        QCOMPARE(caseLoaded().imageCount, 0);
        // Taken after the switch to the other case. The right outcome changes nothing in the
        // state, so one more count request is the only visible sign that the late reply was
        // handled; without waiting for it the checks below would pass too early.
        const qsizetype counts = backend().requestsTo(kCountsPath).size();
        backend().releaseHeld(kSavePath);
        QTRY_COMPARE(backend().requestsTo(kCountsPath).size(), counts + 1); // the reply landed
        // Applying the old reply would show here as 4 pictures (3 plus the new one) under a case
        // that has none.
        QCOMPARE(caseLoaded().imageCount, 0);
        QVERIFY(caseLoaded().caseImages.isEmpty());
        QVERIFY(!caseLoaded().isCaseSupplementLoading);
        QVERIFY(!caseLoaded().lastUploadFailed);
    }

    void uploadSendsTheObjectAndListsTheWholeSubCategory_data()
    {
        QTest::addColumn<bool>("workstation");
        QTest::newRow("workstation id saved") << true;
        QTest::newRow("no workstation id") << false;
    }
    void uploadSendsTheObjectAndListsTheWholeSubCategory()
    {
        QFETCH(bool, workstation);
        // Removing the key and reloading undoes what init() stored, so the workstation id is
        // missing rather than empty.
        if (!workstation) {
            prefs().remove(SharedPref::kWorkStationId);
            SharedPref::instance().reload();
        }
        loadCase();
        // The control bytes make the content more than plain text. The seven bytes must arrive as
        // "SlBFRyABAg==", which fails if they are cut or converted on the way.
        const QString path = makeFile("photo.JPG", "JPEG \x01\x02");
        QList<bool> flags;
        // Connected after loadCase(), so only states of the upload are recorded.
        connect(&images(), &BlocBase::stateChanged, this, [&] {
            if (images().loaded())
                flags << images().loaded()->isCaseSupplementLoading;
        });
        images().add(SaveCaseSupplementImagesEvent{kCase, path, "Embedding", "S24123_Leftarm_A_2_x.JPG", 2});
        // Exactly one busy state and one finished state: an extra loaded state in between would
        // make the list longer and the comparison would never hold.
        QTRY_COMPARE(flags, QList<bool>({true, false}));

        const OrderedJson o = lastSupplement();
        // The number of keys is the same in both rows, as a missing workstation id is sent as null
        // and not left out.
        QCOMPARE(o.keys().size(), 17);
        // The conversion is for looking up values only; a QJsonObject does not keep the order of
        // the keys, so order has to be checked on the OrderedJson.
        const QJsonObject sent = o.toObject();
        QCOMPARE(sent["Category"], QJsonValue("Embedding - Photo Attachment"));
        QCOMPARE(sent["SubCategory"], QJsonValue("Embedding Images"));
        QCOMPARE(sent["Sequence"], QJsonValue(0)); // the cassette sequence is not sent
        QCOMPARE(sent["SupplementalInfo"], QJsonValue(""));
        QCOMPARE(sent["CreatedBy"], QJsonValue(5012));
        QCOMPARE(sent["FileStatus"], QJsonValue("new"));
        QCOMPARE(sent["FileData"], QJsonValue(QString::fromLatin1(QByteArray("JPEG \x01\x02").toBase64())));
        // A key that is absent reads as undefined, which is not equal to null, so this also proves
        // that the key is there.
        QCOMPARE(sent["workStationId"], workstation ? QJsonValue("WS-3") : QJsonValue(QJsonValue::Null));
        // The whole case comes back: the new picture joins the earlier ones, and the requisition
        // filed under the same subcategory is no picture of the list.
        QCOMPARE(names(caseLoaded().caseImages),
                 kEmbeddingPictures + QStringList{"S24123_Leftarm_A_2_x.JPG"});
        QCOMPARE(caseLoaded().imageCount, 4);
        QVERIFY(!caseLoaded().lastUploadFailed);
        QVERIFY(QFileInfo::exists(path)); // the state holder never deletes a file
    }

    // "messages" is all the user may see and "sent" tells whether the request reached the server.
    // The last three rows are stopped on the client, and only the size limit among them gives a
    // message.
    void failedUploadsKeepTheList_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("sent");
        QTest::newRow("server error") << "status" << QStringList{"Failed to upload file."} << true;
        // A lost reply has its own text: unlike a refusal, it leaves open whether the server
        // stored the picture.
        QTest::newRow("no reply") << "drop" << QStringList{Written::kNotConfirmed} << true;
        QTest::newRow("too large") << "size" << QStringList{"File is too large to upload."} << false;
        QTest::newRow("nobody signed in") << "user" << QStringList{} << false;
        QTest::newRow("file gone") << "missing" << QStringList{} << false;
    }
    void failedUploadsKeepTheList()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, messages);
        QFETCH(bool, sent);
        // Loaded before the fault is set up, so there is a list to keep and only the upload meets
        // the trouble.
        loadCase();
        // 64 bytes are over the limit of 10 that the "size" row sets and far below the normal one,
        // so the other rows fail for their own reason.
        QString path = makeFile("photo.jpg", QByteArray(64, 'x'));
        if (fault == "status")
            backend().setFault(kSavePath, fake::Fault{500});
        if (fault == "drop")
            backend().setFault(kSavePath, fake::Fault{std::nullopt, 0, true});
        if (fault == "size") {
            AppConfig config = AppConfig::current();
            config.maxUploadBytes = 10;
            AppConfig::setCurrent(config);
        }
        // Signed out only now, after the list was fetched; the upload finds no user and ends
        // before any request.
        if (fault == "user")
            result(SessionManager::instance().deleteLocalCacheKey());
        if (fault == "missing")
            path = m_files->filePath("nothing.jpg");
        images().add(SaveCaseSupplementImagesEvent{kCase, path, "Embedding", "photo.jpg", 1});
        // The flag is the one sign common to all five rows, since some show no message and send
        // nothing.
        QTRY_VERIFY(caseLoaded().lastUploadFailed);
        QVERIFY(!caseLoaded().isCaseSupplementLoading);
        QCOMPARE(names(caseLoaded().caseImages), kEmbeddingPictures);
        QCOMPARE(caseLoaded().imageCount, 3);
        // Some rows expect that nothing is shown or sent. Pending work gets time to run first, so
        // that a late message or request would still be caught.
        settle();
        QCOMPARE(screen().snackBarMessages(), messages);
        QCOMPARE(backend().requestsTo(kSavePath).isEmpty(), !sent);
    }

    void deletionSendsNoSubCategory()
    {
        loadCase();
        // A copy, as the deletion replaces the state this record is read from.
        const CaseSupplementalsModel second = caseLoaded().caseImages.at(1);
        images().add(
            DeleteCaseSupplementImagesEvent{kCase, second.attachmentName, second.fileId, second.category});
        QTRY_COMPARE(caseLoaded().imageCount, 2);
        QCOMPARE(names(caseLoaded().caseImages), QStringList({kEmbeddingPictures[0], kEmbeddingPictures[2]}));
        // The record is filed under the embedding subcategory, yet the deletion leaves that field
        // empty and identifies the file by its id, name and category.
        const QJsonObject sent = lastSupplement().toObject();
        QCOMPARE(sent["FileStatus"], QJsonValue("deleted"));
        QCOMPARE(sent["SubCategory"], QJsonValue(""));
        QCOMPARE(sent["Category"], QJsonValue("pattach"));
        QCOMPARE(sent["FileId"], QJsonValue("9102"));
        QCOMPARE(sent["FileData"], QJsonValue(""));
        QCOMPARE(sent["Sequence"], QJsonValue(0));
        // The first overlay was that of loadCase(), the second belongs to the deletion.
        QTRY_COMPARE(screen().loadersClosed, 2);

        // A record the server does not know: no message, the list stays.
        images().add(DeleteCaseSupplementImagesEvent{kCase, "ghost.jpg", "1", "pattach"});
        // The refused deletion changes neither the list nor the messages, so the third overlay
        // closing is what tells that it has ended.
        QTRY_COMPARE(screen().loadersClosed, 3);
        QCOMPARE(caseLoaded().imageCount, 2);
        QVERIFY(screen().snackBars.isEmpty());
    }

    void downloadSendsFiveKeys()
    {
        loadCase();
        const CaseSupplementalsModel first = caseLoaded().caseImages.first();
        images().add(
            ViewAttachmentCommonEvent{first.attachmentName, first.fileId, first.filePath, first.basePath});
        QTRY_COMPARE(screen().loadersClosed, 2);
        const auto asked = backend().lastRequestTo(kContentPath);
        QVERIFY(asked);
        // Compares names and order of the keys, and so rules out a sixth one.
        QCOMPARE(asked->bodyKeys(),
                 QStringList({"storageFileId", "basePath", "filePath", "fileName", "workstationId"}));
        // After C++ unescaping this is four backslashes, "fs01", two backslashes and
        // "Supplements": each backslash of the share path is sent doubled.
        QCOMPARE(asked->json()["basePath"], QJsonValue("\\\\\\\\fs01\\\\Supplements"));
        QCOMPARE(asked->json()["workstationId"], QJsonValue("WS-3"));
        // The file id goes between name and extension, here "_9101" before ".JPG", which keeps
        // attachments of the same name but different ids apart on disk.
        QVERIFY(QFileInfo::exists(m_files->filePath("Downloads/S24123_Leftarm_A_1_20240501120000_9101.JPG")));

        images().add(ViewAttachmentCommonEvent{"gone.jpg", "1", "case-5101", "x"});
        // The list must hold this one message only, so it also shows that the successful download
        // before it was silent.
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"Failed to load the data."}));
    }

    void attachmentName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("atEmbedding");
        QTest::addColumn<bool>("stationLoaded");
        QTest::addColumn<QString>("name");
        // The parts are joined by underscores: "S24-123" loses its dash, "Left arm" its blank,
        // then come cassette label A, sequence 2, and the clock 2024-05-01 14:03:09 as
        // 20240501140309. The extension keeps the letter case of the picked file.
        QTest::newRow("embedding") << "C:\\Users\\tech\\Pictures\\photo.JPG" << true << true
                                   << "S24123_Leftarm_A_2_20240501140309.JPG";
        QTest::newRow("forward slashes")
            << "/home/tech/photo.png" << true << true << "S24123_Leftarm_A_2_20240501140309.png";
        QTest::newRow("no dot: the whole name is the extension")
            << "/home/tech/scan" << true << true << "S24123_Leftarm_A_2_20240501140309.scan";
        // Away from embedding the picture keeps its own file name. The folder is cut off at
        // backslashes as well as slashes, whatever system the test runs on.
        QTest::newRow("other station") << "C:\\pics\\photo.JPG" << false << true << "photo.JPG";
        // With no case information there is nothing to build the long name from, so the plain file
        // name is used even at embedding.
        QTest::newRow("embedding not loaded") << "/tmp/photo.JPG" << true << false << "photo.JPG";
    }
    void attachmentName()
    {
        QFETCH(QString, path);
        QFETCH(bool, atEmbedding);
        QFETCH(bool, stationLoaded);
        QFETCH(QString, name);
        EmbeddingCaseInformation information;
        information.accessionNumber = "S24-123";
        information.siteName = "Left arm";
        information.cassetteSequence = 2;
        CassetteDetailsModel cassette;
        cassette.sequenceLabel = "A";
        // The time is passed in, which makes the expected name a fixed text.
        const QDateTime clock(QDate(2024, 5, 1), QTime(14, 3, 9));
        QCOMPARE(CaseImagesRules::attachmentName(
                     path, atEmbedding, stationLoaded ? std::optional(information) : std::nullopt,
                     stationLoaded ? std::optional(cassette) : std::nullopt, clock),
                 name);
        // 99 is the last number shown in full; from 100 on the badge stays "99+".
        QCOMPARE(CaseImagesRules::countText(99), QString("99"));
        QCOMPARE(CaseImagesRules::countText(100), QString("99+"));
    }

    // ---- receiving package images ---------------------------------------------------------------

    void uploadAndDeletionObjects()
    {
        const OrderedJson upload = uploadFor(5501, "Image_20260305090702.png", "PNG");
        // Order and spelling are both part of the format, odd ones such as "FileIds" and
        // "userDiplayName" included. The fake refuses an object with a renamed or moved key, so
        // tidying a name here breaks the upload.
        QCOMPARE(upload.keys(),
                 QStringList({"FileIds", "packageId", "fileExtension", "isDeleted", "trackingNumber",
                              "attachmentName", "fileData", "category", "isClientStorage", "storageFileId",
                              "filePath", "basePath", "createdBy", "createdDate", "userDiplayName",
                              "workStationId", "facilityAccountID"}));
        const QJsonObject u = upload.toObject();
        QCOMPARE(u["FileIds"], QJsonValue(""));
        QCOMPARE(u["packageId"], QJsonValue(5501));
        // Not a field the caller sets: it is derived from the attachment name,
        // "Image_20260305090702.png" giving "png".
        QCOMPARE(u["fileExtension"], QJsonValue("png"));
        QCOMPARE(u["isDeleted"], QJsonValue(false));
        QCOMPARE(u["category"], QJsonValue("image"));
        QCOMPARE(u["createdDate"], QJsonValue("2026-03-05 09:07:02.041"));
        QCOMPARE(u["facilityAccountID"], QJsonValue(3101));
        // Without a dot the whole name counts as the extension, the same rule as for case images.
        QCOMPARE(ImagePopUpRepository::extensionOf("scan"), QString("scan"));

        // With nothing but a name set, the optional values must still appear as null keys, not
        // vanish from the object.
        ImagePopUpRepository::Upload bare;
        bare.attachmentName = "receipt";
        const QJsonObject b = ImagePopUpRepository::uploadObject(bare).toObject();
        QCOMPARE(b["workStationId"], QJsonValue(QJsonValue::Null));
        QCOMPARE(b["facilityAccountID"], QJsonValue(QJsonValue::Null));
        QCOMPARE(b["fileExtension"], QJsonValue("receipt"));

        const ReceivingAttachment record = storedAttachments().at(1);
        const OrderedJson deletion =
            ImagePopUpRepository::deletionObject(record, 5501, "2026-03-06 10:00:00.000", std::nullopt, 0);
        // A deletion is a shorter object with its own spelling: "fileId" here, against "FileIds"
        // in the upload, and no file data or paths.
        QCOMPARE(deletion.keys(), QStringList({"fileId", "packageId", "attachmentName", "category",
                                               "isDeleted", "isClientStorage", "createdBy", "createdDate",
                                               "userDiplayName", "workStationId", "facilityAccountID"}));
        const QJsonObject d = deletion.toObject();
        QCOMPARE(d["fileId"], QJsonValue("42"));
        QCOMPARE(d["isDeleted"], QJsonValue(true));
        QCOMPARE(d["createdBy"], QJsonValue(5013)); // the record's own author, as the server writes it
        QCOMPARE(d["userDiplayName"], QJsonValue(""));
        QCOMPARE(d["workStationId"], QJsonValue(QJsonValue::Null));
        // The facility is a plain number here, so 0 is sent as 0, whereas an upload without a
        // facility sends null.
        QCOMPARE(d["facilityAccountID"], QJsonValue(0));
    }

    void fakeRefusesMalformedObjects_data()
    {
        // Each row is a small command: a verb, a key, then the new value. For "set" the value is
        // JSON text, so the quotes around 5501 are what turn the number into a string.
        QTest::addColumn<QString>("change");
        QTest::newRow("key spelled otherwise") << "rename FileIds fileIds";
        QTest::newRow("keys out of order") << "swap";
        QTest::newRow("package id as text") << "set packageId \"5501\"";
        QTest::newRow("date without milliseconds") << "set createdDate \"2026-03-05 09:07:02\"";
        QTest::newRow("extension not the name's") << "set fileExtension \"jpg\"";
        QTest::newRow("file data not Base64") << "set fileData \"not base64!\"";
        QTest::newRow("a path as name") << "set attachmentName \"../../x.png\"";
        QTest::newRow("deleting another author's record") << "delete createdBy 5012";
    }
    void fakeRefusesMalformedObjects()
    {
        QFETCH(QString, change);
        const QStringList words = change.split(u' ');
        OrderedJson body;
        if (words[0] == "delete") {
            const ReceivingAttachment second = storedAttachments().at(1); // written by 5013
            // A valid deletion first; only its author is then changed from 5013 to 5012, so the
            // refusal can have no other cause.
            body = ImagePopUpRepository::deletionObject(second, 5501, "2026-03-06 10:00:00.000", std::nullopt,
                                                        3101);
            body.insert(words[1], OrderedJson(words[2].toLongLong()));
            // The repository is called directly, past the bloc, since the bloc's own messages and
            // state are not the point here.
            QVERIFY(!result(m_composition->get<ImagePopUpRepository>().deleteAttachement(body)).value);
        } else {
            // A correct upload is taken apart and rebuilt key by key with one difference.
            // OrderedJson keeps the order of insertion, so following the key list preserves every
            // position that is not meant to change.
            const OrderedJson good = uploadFor(5501, "Image_1.png", "PNG");
            QStringList keys = good.keys();
            // Positions 1 and 2 are "packageId" and "fileExtension"; both values stay right, only
            // their order is wrong.
            if (words[0] == "swap")
                keys.swapItemsAt(1, 2);
            for (const QString& key : keys) {
                // The value may itself contain blanks, as the date does, so all words after the
                // key are joined again before they are parsed.
                if (words[0] == "rename" && key == words[1])
                    body.insert(words[2], good.value(key));
                else if (words[0] == "set" && key == words[1])
                    body.insert(key, OrderedJson::parse(words.mid(2).join(u' ').toUtf8()));
                else
                    body.insert(key, good.value(key));
            }
            QVERIFY(!result(m_composition->get<ImagePopUpRepository>().saveAttachments(body)).value);
        }
        // The refusal has to leave the store alone, not just answer with a failure: neither an
        // added nor a deleted record.
        QCOMPARE(storedAttachments().size(), 2);
    }

    void uploadAppendsAndTellsTheStationAfterSuccess()
    {
        openPackage();
        QCOMPARE(names(packageImages().loaded()->attachements),
                 QStringList({"Image_20260305090702.png", "courier-label.jpg"}));
        QList<bool> flags;
        // Connected after openPackage(), so the state from loading the list is not among the
        // flags.
        connect(&packageImages(), &BlocBase::stateChanged, this, [&] {
            if (packageImages().loaded())
                flags << packageImages().loaded()->isCaseSupplementLoading;
        });
        backend().setFault(kReceivingSave, fake::Fault{std::nullopt, 200});
        packageImages().add(SaveAttachements{uploadFor(5501, "Image_20260306101500.jpg", "JPEG")});
        // Stops at the busy state, before the reply is in, to check that the station has not been
        // told yet.
        QTRY_COMPARE(flags, QList<bool>({true}));
        QVERIFY(m_receiving->changes.isEmpty()); // not before the server confirmed it
        QTRY_COMPARE(flags, QList<bool>({true, false}));
        backend().clearFaults();
        const QList<ReceivingAttachment> list = packageImages().loaded()->attachements;
        QCOMPARE(names(list),
                 QStringList({"Image_20260305090702.png", "courier-label.jpg", "Image_20260306101500.jpg"}));
        // The ids come from the server's reply; the uploaded object carried an empty one. They
        // show that the stored record is appended, not the object that was sent.
        QCOMPARE(list.last().fileId, QString("7001"));
        QCOMPARE(list.last().storageFileId, QString("blob-7001"));
        // An addition is reported by name with index -1, while a deletion is reported with an
        // empty name and the index.
        QCOMPARE(m_receiving->changes, (QList<QPair<QString, int>>{{"Image_20260306101500.jpg", -1}}));
        QCOMPARE(names(m_receiving->selected()->attachements), names(list));

        // A failed upload: message, list unchanged, the station not told.
        backend().setFault(kReceivingSave, fake::Fault{500});
        packageImages().add(SaveAttachements{uploadFor(5501, "Image_2.jpg", "JPEG")});
        // The earlier success left this flag false, so it turning true can only come from the
        // second upload.
        QTRY_VERIFY(packageImages().loaded()->lastUploadFailed);
        QCOMPARE(packageImages().loaded()->attachements.size(), 3);
        QCOMPARE(m_receiving->changes.size(), 1);
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"Failed to save attachements"}));

        // The fake refuses an upload without a stored package, and a reply it cannot read fails too.
        backend().clearFaults();
        // Package id 0 is refused by the server, and the user gets a second message.
        packageImages().add(SaveAttachements{uploadFor(0, "Image_3.jpg", "JPEG")});
        QTRY_COMPARE(screen().snackBarMessages().size(), 2);
        QCOMPARE(backend().lastRequestTo(kReceivingSave)->path, kReceivingSave);
        QCOMPARE(packageImages().loaded()->attachements.size(), 3);
    }

    // An upload that may have been stored is looked for before it is sent again: a reply lost, or
    // a "Success" whose stored record cannot be read, leaves one record once Save is pressed again.
    void retriedUploadIsNotStoredTwice_data()
    {
        QTest::addColumn<bool>("unreadable"); // else the reply is lost
        QTest::newRow("applied, reply lost") << false;
        QTest::newRow("stored, content unreadable") << true;
    }
    void retriedUploadIsNotStoredTwice()
    {
        QFETCH(bool, unreadable);
        openPackage();
        // Gives the station a way to look up what the server holds. The retry depends on it:
        // without it the bloc could not find the picture stored by the first attempt.
        m_receiving->stored = [this](qint64) { return storedAttachments(); };
        const qsizetype before = storedAttachments().size();
        fake::Fault fault;
        // Only the first save is disturbed; a second one would go through normally and leave a
        // duplicate, which is what the test has to be able to see.
        fault.remaining = 1;
        // In both cases the record is stored. Either the reply never arrives, or it arrives with a
        // file id and nothing else, too little to build an attachment from.
        if (unreadable)
            fault.appliedWithContent = QJsonObject{{"fileId", 7001}};
        else
            fault.appliedReplyLost = true;
        backend().setFault(kReceivingSave, fault);
        // Built once and sent twice, so both attempts carry the same name, date and content, as
        // when Save is pressed again.
        const OrderedJson upload = uploadFor(5501, "Image_20260306101500.jpg", "JPEG");
        packageImages().add(SaveAttachements{upload});
        QTRY_VERIFY(packageImages().loaded()->lastUploadFailed);
        // Failed for the user but stored on the server: 2 records have become 3.
        QCOMPARE(storedAttachments().size(), before + 1);
        packageImages().add(SaveAttachements{upload});
        // Both conditions are needed, because the state left by the first attempt is also not busy
        // but still marked as failed.
        QTRY_VERIFY(!packageImages().loaded()->isCaseSupplementLoading &&
                    !packageImages().loaded()->lastUploadFailed);
        // The second attempt succeeded without posting anything: it found the record and took it
        // over.
        QCOMPARE(backend().requestsTo(kReceivingSave).size(), 1);
        QCOMPARE(storedAttachments().size(), before + 1);
        QCOMPARE(names(packageImages().loaded()->attachements).count("Image_20260306101500.jpg"), 1);
    }

    void deletionRemovesByIndexAfterSuccess()
    {
        openPackage();
        const ReceivingAttachment second = packageImages().loaded()->attachements.at(1);
        // The object tells the server what to delete, while the 1 after it is the position to
        // remove from the list once the server agrees.
        packageImages().add(DeleteAttachmentEvent{
            ImagePopUpRepository::deletionObject(second, 5501, "2026-03-06 10:00:00.000", std::nullopt, 3101),
            1});
        // The list going from 2 to 1 also marks the reply, as the entry stays until the deletion
        // is confirmed.
        QTRY_COMPARE(packageImages().loaded()->attachements.size(), 1);
        QCOMPARE(names(packageImages().loaded()->attachements), QStringList({"Image_20260305090702.png"}));
        QCOMPARE(m_receiving->changes, (QList<QPair<QString, int>>{{"", 1}}));
        QCOMPARE(names(m_receiving->selected()->attachements), QStringList({"Image_20260305090702.png"}));
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().loadersClosed, 1);

        // Deleting it again: the server no longer has it.
        packageImages().add(DeleteAttachmentEvent{
            ImagePopUpRepository::deletionObject(second, 5501, "2026-03-06 10:00:01.000", std::nullopt, 3101),
            0});
        // Index 0 now points at the one picture left. If the entry were removed before the
        // server's answer, or despite it, that picture would disappear.
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"Failed to delete attachements"}));
        QCOMPARE(packageImages().loaded()->attachements.size(), 1);
        QCOMPARE(m_receiving->changes.size(), 1);
    }

    // The popup closed while the server worked: another facility's list was loaded, or another
    // package opened. The station hears what the server changed for the facility it was made for,
    // while that package is open; the list shown now stays as it is.
    void aChangeLandsOnItsFacilityOfItsPackage_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("anotherPackage");
        QTest::newRow("upload, another facility") << true << false;
        QTest::newRow("deletion, another facility") << false << false;
        QTest::newRow("upload, another package") << true << true;
        QTest::newRow("deletion, another package") << false << true;
    }
    void aChangeLandsOnItsFacilityOfItsPackage()
    {
        QFETCH(bool, upload);
        QFETCH(bool, anotherPackage);
        openPackage();
        // Every save is held from here until the fault is cleared, so the popup can be "closed"
        // while the request is under way.
        fake::Fault held;
        held.hold = true;
        backend().setFault(kReceivingSave, held);
        if (upload) {
            // The 3101 after the object names the facility the change was made for. The bloc needs
            // it because the list on show may belong to another one by the time the reply comes.
            packageImages().add(SaveAttachements{uploadFor(5501, "Image_20260306101500.jpg", "JPEG"), 3101});
        } else {
            const ReceivingAttachment second = packageImages().loaded()->attachements.at(1);
            packageImages().add(
                DeleteAttachmentEvent{ImagePopUpRepository::deletionObject(
                                          second, 5501, "2026-03-06 10:00:00.000", std::nullopt, 3101),
                                      1, 3101});
        }
        QTRY_COMPARE(backend().heldCount(kReceivingSave), 1);
        if (anotherPackage)
            openPackage(); // the same tracking number opened again is another load of it
        packageImages().add(LoadAttachements{}); // another facility's (empty) list
        // Cleared before the release, so the held request is let go and no later one is held.
        backend().clearFaults();
        backend().releaseHeld(kReceivingSave);
        // An upload shows its progress through the busy flag and a deletion through the overlay,
        // so both are waited for.
        QTRY_VERIFY(!screen().isLoaderVisible());
        QTRY_VERIFY(!packageImages().loaded()->isCaseSupplementLoading);
        // With another package open the right result is silence, which cannot be waited for; the
        // pause gives a wrong change time to show up.
        settle(50);
        // Neither the new picture may be added to the list now shown nor an index removed from it.
        QVERIFY(packageImages().loaded()->attachements.isEmpty());
        if (anotherPackage) {
            QVERIFY(m_receiving->changes.isEmpty());
        } else {
            // Seen from the station the report is the same as with the popup still open: name and
            // -1 for the upload, empty name and 1 for the deletion.
            QCOMPARE(m_receiving->changes, (QList<QPair<QString, int>>{
                                               {upload ? "Image_20260306101500.jpg" : "", upload ? -1 : 1}}));
            QCOMPARE(m_receiving->changedFacilities, (QList<std::optional<qint64>>{3101}));
        }
        QVERIFY(screen().snackBarMessages().isEmpty());
    }

    void downloadAsksByStorageIdAndSavesByFileId()
    {
        openPackage();
        const ReceivingAttachment first = packageImages().loaded()->attachements.first();
        packageImages().add(ViewAttachmentEvent{first.storageFileId, first.attachmentName, first.fileId});
        QTRY_COMPARE(screen().loadersClosed, 1);
        const auto asked = backend().lastRequestTo(kDownload);
        QVERIFY(asked);
        QCOMPARE(asked->method, QByteArray("GET"));
        // The parameter called fileId carries the storage id "blob-41". The record's file id, 41,
        // appears only in the name of the saved file.
        QCOMPARE(asked->query.queryItemValue("fileId"), QString("blob-41"));
        QCOMPARE(asked->query.queryItemValue("fileName"), QString("Image_20260305090702.png"));
        QFile saved(m_files->filePath("Downloads/Image_20260305090702_41.png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compared byte for byte, so content damaged by a text conversion would be noticed.
        QCOMPARE(saved.readAll(), QByteArray::fromBase64("iVBORw0KGgpmYWtlLXJlY2VpcHQ="));
        QVERIFY(screen().snackBars.isEmpty());

        packageImages().add(ViewAttachmentEvent{"blob-999", "missing.png", "999"});
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"Failed to load the data."}));
    }

    void loadAndReset()
    {
        QVERIFY(std::holds_alternative<ImagePopUpBlocInitial>(packageImages().state()));
        packageImages().add(LoadAttachements{});
        // A loaded empty list differs from the initial state, and it is there as soon as add()
        // returns.
        QVERIFY(packageImages().loaded() && packageImages().loaded()->attachements.isEmpty());
        openPackage();
        QCOMPARE(packageImages().loaded()->attachements.size(), 2);
        packageImages().add(ResetImagePopUpBlocEvent{});
        QVERIFY(std::holds_alternative<ImagePopUpBlocInitial>(packageImages().state()));
    }

    // ---- the pending picture ------------------------------------------------------------------

    void pendingPictureDeletesOnlyWhatItOwns()
    {
        // makeFile() writes into this folder but does not create it.
        QVERIFY(QDir().mkpath(m_files->filePath("private")));
        Utils::setTempFolder(m_files->filePath("private"));
        // Restores the folder even when a failed check returns early; otherwise later tests would
        // keep using a folder that is gone.
        const auto restore = qScopeGuard([] { Utils::setTempFolder(QString()); });
        const QString picked = makeFile("picked.jpg");
        const QString capture1 = makeFile("private/capture1.jpg");
        const QString capture2 = makeFile("private/capture2.jpg");
        PendingImage pending;
        // The second argument says who owns the file: true for a capture that may be deleted,
        // false for a picture the user picked.
        pending.set(capture1, true);
        pending.set(capture2, true); // a capture replaced by a capture is deleted
        QVERIFY(!QFileInfo::exists(capture1));
        pending.set(picked, false); // so is one replaced by a picked file
        QVERIFY(!QFileInfo::exists(capture2));
        // A path that is not the pending one is refused and leaves the pending picture as it was,
        // so a late upload of an earlier picture cannot clear its successor.
        QVERIFY(!pending.uploaded("/elsewhere.jpg"));
        pending.discard();
        QVERIFY(QFileInfo::exists(picked)); // picked originals are never touched
        QVERIFY(!pending.isPending());

        const QString capture3 = makeFile("private/capture3.jpg");
        pending.set(capture3, true);
        // A finished upload lets the capture go: it is stored on the server, and the private copy
        // is deleted.
        QVERIFY(pending.uploaded(capture3));
        QVERIFY(!QFileInfo::exists(capture3));
    }

    // A file held as the popup's own is deleted only while it lies in the private folder: a path
    // that leads elsewhere (a link, a wrong value) is left alone, whichever way it is let go.
    void anOwnedFileOutsideThePrivateFolderIsKept_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("throughLink");
        // Four ways of letting a file go, each with a direct path and with a link, give eight
        // rows.
        for (const char* how : {"replaced", "discarded", "uploaded", "discarded while uploading"}) {
            QTest::addRow("%s, outside", how) << QString(how) << false;
            QTest::addRow("%s, link to outside", how) << QString(how) << true;
        }
    }
    void anOwnedFileOutsideThePrivateFolderIsKept()
    {
        QFETCH(QString, how);
        QFETCH(bool, throughLink);
        QVERIFY(QDir().mkpath(m_files->filePath("private")));
        Utils::setTempFolder(m_files->filePath("private"));
        const auto restore = qScopeGuard([] { Utils::setTempFolder(QString()); });
        const QString outside = makeFile("report.jpg");
        QString held = outside;
        if (throughLink) {
            // The link itself lies in the private folder, so a check of the path text alone would
            // accept it; the target has to be resolved to see that it leads outside.
            held = m_files->filePath("private/link.jpg");
            QVERIFY(QFile::link(outside, held));
        }
        PendingImage pending;
        pending.set(held, true);
        // Each branch ends the hold on the file in its own way. In the last one the condition
        // handed to discardWhen() is already true.
        if (how == "replaced")
            pending.set(makeFile("private/next.jpg"), true);
        else if (how == "discarded")
            pending.discard();
        else if (how == "uploaded")
            QVERIFY(pending.uploaded(held));
        else
            pending.discardWhen(packageImages(), [] { return true; });
        // Only the outside file is checked; what becomes of the link is left open.
        QVERIFY(QFileInfo::exists(outside));
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The content is read as well, since a file that exists but was emptied would pass the
        // check before.
        QCOMPARE(kept.readAll(), QByteArray("picture-bytes"));
    }
};

// Runs with a QCoreApplication, so no display is needed while the event loop still serves the
// requests and the QTRY checks. The moc file is included below because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestImagePopups)
#include "tst_image_popups.moc"
