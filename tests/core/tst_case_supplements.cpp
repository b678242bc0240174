// Case supplements against the fake back end: the shared supplement object, the attachments
// repository's requests and filters, the state holder's loads, uploads, deletions and downloads,
// the pending file's lifetime and the private temporary folder.
#include "AlwaysOnline.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/AppConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/OrderedJson.h"
#include "data/repository/InternalDocOrAttachmentsRepo.h"
#include "data/repository/SupplementRequests.h"
#include "data/repository/Written.h"
#include "data/services/ApiServices.h"
#include "data/services/camera/CameraService.h"
#include "routes/MasterDataRoutes.h"
#include "routes/SupplementRoutes.h"
#include "utils/Connectivity.h"
#include "utils/FileUtils.h"
#include "utils/TempFolder.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;

namespace {

// Uploads and deletions both go to this path, so lastObject() and every request count taken on it
// cover the two kinds together. FileStatus in the sent object tells them apart: "new" for an
// upload, "deleted" for a deletion.
const QString kSavePath = QStringLiteral("/api/v2/savecaseattachments");
const QString kListPath = QStringLiteral("/api/v2/fetchattachments");
const QString kCategoriesPath = QStringLiteral("/api/v2/masterdata/getorganizationcategories");
const QString kContentPath = QStringLiteral("/api/v2/getattachmentcontent");
const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");
constexpr qint64 kCase = 5001;      // seeded with two attachments and one internal document
constexpr qint64 kEmptyCase = 5002; // no supplements

// Compared as an ordered list, so a moved key fails just as a missing one does. The order is part
// of the contract: serverRefusesMalformedObjects expects a body with two neighbouring keys swapped
// to be turned down.
const QStringList kObjectKeys{
    "AttachmentName",   "FileData",    "FileExtension", "FilePath", "BasePath",         "CreatedBy",
    "FileId",           "FileStatus",  "Category",      "CaseId",   "SupplementalInfo", "StorageFileId",
    "AttachedDateTime", "SubCategory", "SourceApp",     "Sequence", "workStationId"};

// QSettings cannot be copied, so it has to be built in the return statement itself, where C++17
// constructs it directly for the caller. It lets a test change a stored setting without going
// through SharedPref, which then needs a reload() to notice.
QSettings prefs()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
}

// The userId given here is what uploadBody expects back as CreatedBy, so the two numbers must
// change together.
UserModel user()
{
    return UserModel::fromMap({{"firstName", "Ines"},
                               {"userId", 5012},
                               {"organizationId", 1001},
                               {"accountId", 2101},
                               {"error", ""}});
}

// Keeps the order and the duplicates of the list. The tests rely on both: some compare the whole
// sequence, others count how often one name occurs to tell a file stored once from one stored
// twice.
QStringList names(const QList<CaseSupplementalsModel>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << s.attachmentName;
    return out;
}

// Sets just the three fields that the filter test needs, the name serving as a label for the
// expected result. The other fields keep their defaults.
CaseSupplementalsModel record(const QString& name, const QString& category, const QString& subCategory)
{
    CaseSupplementalsModel s;
    s.attachmentName = name;
    s.category = category;
    s.subCategory = subCategory;
    return s;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data, so
// every row starts with a fresh back end, screen and composition. What lives in singletons or
// static settings survives from row to row and has to be put back by hand in cleanup().
class TestCaseSupplements : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    // Rebuilt by init() for each row. References obtained through repo() and bloc() point into it
    // and must not be kept beyond cleanup().
    std::unique_ptr<CorvaLog> m_composition;
    // Holds the test's source files, its Downloads folder and, after init(), the folder that
    // counts as the application's temporary one. It is not reset in cleanup(); the next init()
    // replaces it, which removes the old directory with its contents.
    std::unique_ptr<QTemporaryDir> m_files;
    AlwaysOnline m_online;
    MemoryStorage m_storage;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    InternalDocOrAttachmentsRepo& repo() { return m_composition->get<InternalDocOrAttachmentsRepo>(); }
    InternalDocAndAttachmentsBloc& bloc() { return m_composition->get<InternalDocAndAttachmentsBloc>(); }
    // A process-wide instance that the composition does not own, so recreating the composition
    // does not clear it. This is why cleanup() has to discard whatever a test left pending.
    PendingSupplementFile& pending() { return PendingSupplementFile::instance(); }

    // WriteOnly truncates, so calling this again with the same name replaces the content at the
    // same path. The scanner tests use that to put "two" where "one" was. If the file cannot be
    // opened the path is returned all the same, and the test fails later where it needs the
    // content.
    QString makeFile(const QString& name, const QByteArray& bytes = "picture-bytes")
    {
        const QString path = m_files->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // The one object of the last save or delete, keys in the order they were sent.
    OrderedJson lastObject()
    {
        // Without a recorded request, or with a body that is not an array of exactly one object,
        // the result is an empty OrderedJson. The comparison with kObjectKeys then fails in the
        // calling test instead of the helper reading past the end.
        const auto last = backend().lastRequestTo(kSavePath);
        if (!last)
            return {};
        const OrderedJson body = OrderedJson::parse(last->body);
        return body.isArray() && body.size() == 1 ? body.at(0) : OrderedJson();
    }

    // Gives an empty default state while the bloc has none, so tests can read fields without
    // checking first. Polling macros call it afresh on each try and so see the newest state; a
    // test that needs a snapshot copies the result, as failedUploadKeepsThePendingFile does.
    const InternalDocAndAttachmentsLoaded& loaded()
    {
        static const InternalDocAndAttachmentsLoaded none;
        return bloc().loaded() ? *bloc().loaded() : none;
    }

    // The panel of a case open on a station screen, whose badges show that case.
    void load(qint64 caseId)
    {
        // The badge has its own state in NavbarBloc and its own event, so opening the panel alone
        // would leave attachmentBadge() without a number to return.
        m_composition->get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        bloc().add(GetAttachments{caseId});
        // A QTRY macro that times out records the failure and returns from this helper, not from
        // the test that called it. The test carries on, so the first failure in the log is the one
        // to read.
        QTRY_VERIFY(bloc().loaded() && !(*m_screen)->isLoaderVisible());
        QTRY_VERIFY(std::holds_alternative<NavbarLoaded>(m_composition->get<NavbarBloc>().state()));
    }
    // Returns -1 while the navbar is in another state than NavbarLoaded. No real count is
    // negative, so QTRY_COMPARE keeps polling through a recount instead of matching by accident.
    qint64 attachmentBadge()
    {
        const auto* counts = std::get_if<NavbarLoaded>(&m_composition->get<NavbarBloc>().state());
        return counts ? counts->attachmentCount : -1;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A failed check in init() makes Qt Test leave out the test function for that row, so no
        // test runs without a back end.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        m_composition = std::make_unique<CorvaLog>();
        m_files = std::make_unique<QTemporaryDir>();
        Utils::setConnectivityService(&m_online);
        resetToSignedIn(&m_storage, user());
        // uploadBody expects this value as workStationId. The row without a workstation removes it
        // again.
        SharedPref::instance().setWorkStationId("WS-EMB-07");
        Utils::setDownloadsFolder(m_files->filePath("Downloads"));
        // Captures are the application's own files in its private temporary folder.
        Utils::setTempFolder(m_files->path());
    }

    void cleanup()
    {
        // Must come before the temporary folder is reset below: a capture is deleted only while it
        // lies inside that folder, as pendingFileRules shows. In the other order a left-over
        // capture would be let go without being deleted.
        pending().discard();
        Utils::setDownloadsFolder({});
        Utils::setTempFolder({});
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        // Composition, screen and fixture go in the reverse of the order in which init() made
        // them, so the blocs are gone before the screen and the back end they were working with.
        m_composition.reset();
        m_screen.reset();
        m_fixture.reset();
        // The configuration is global, and fileOverTheLimitIsRefusedUnread lowers its limit to
        // 1024 bytes. Restoring 25 MiB (26214400 bytes) here rather than at the end of that test
        // also covers the case where one of its checks fails and returns early.
        AppConfig config = AppConfig::current();
        config.maxUploadBytes = qint64(25) * 1024 * 1024;
        AppConfig::setCurrent(config);
    }

    // ---- the supplement object --------------------------------------------------------------

    void uploadBody_data()
    {
        QTest::addColumn<bool>("attachments");
        QTest::addColumn<bool>("workstation");
        QTest::addColumn<QString>("category");
        QTest::newRow("attachments tab") << true << true << "Requisition";
        // The call in uploadBody() passes the same arguments for both tabs, so the different
        // category expected here follows from the attachments flag alone.
        QTest::newRow("internal documents tab") << false << true << "Processing - Photo Attachment";
        QTest::newRow("no workstation id saved") << true << false << "Requisition";
    }
    void uploadBody()
    {
        QFETCH(bool, attachments);
        QFETCH(bool, workstation);
        QFETCH(QString, category);
        if (!workstation) {
            // The key is removed directly from the store, so SharedPref still holds the value that
            // init() set. Without the reload() that follows, the upload would go on sending it.
            prefs().remove(SharedPref::kWorkStationId);
            SharedPref::instance().reload();
        }
        // The two control bytes make the content something that is not plain text, so it arrives
        // intact only if it travels as bytes. The 12 bytes become 16 base64 characters without
        // padding.
        const QString path = makeFile("slide.png", "PNG bytes \x01\x02");
        const auto list = result(repo().saveSupplements("slide.png", kCase, path, attachments, "Processing",
                                                        "Insurance,Consent Form", "see the second page", {}));
        QVERIFY(list);

        const OrderedJson o = lastObject();
        QCOMPARE(o.keys(), kObjectKeys);
        const QJsonObject sent = o.toObject();
        QCOMPARE(sent["AttachmentName"], QJsonValue("slide.png"));
        // Decoding shows that the content is right but not that the text is clean, because
        // fromBase64 skips characters outside its alphabet by default. The text comparison that
        // follows pins the exact encoding, without line breaks.
        QCOMPARE(QByteArray::fromBase64(sent["FileData"].toString().toLatin1()),
                 QByteArray("PNG bytes \x01\x02"));
        QCOMPARE(sent["FileData"].toString(),
                 QString::fromLatin1(QByteArray("PNG bytes \x01\x02").toBase64()));
        for (const char* empty :
             {"FileExtension", "FilePath", "BasePath", "FileId", "StorageFileId", "AttachedDateTime"})
            QCOMPARE(sent[empty], QJsonValue(""));
        // Integers travel as numbers, never quoted.
        QVERIFY(sent["CreatedBy"].isDouble() && sent["CaseId"].isDouble() && sent["Sequence"].isDouble());
        QCOMPARE(sent["CreatedBy"].toInteger(), 5012);
        QCOMPARE(sent["CaseId"].toInteger(), kCase);
        // toInteger() falls back to 0 for anything that is not a number, so a missing or quoted
        // Sequence would pass this line on its own. The isDouble() checks above are what rule that
        // out.
        QCOMPARE(sent["Sequence"].toInteger(), 0);
        QCOMPARE(sent["FileStatus"], QJsonValue("new"));
        QCOMPARE(sent["Category"], QJsonValue(category));
        QCOMPARE(sent["SubCategory"], QJsonValue("Insurance,Consent Form"));
        QCOMPARE(sent["SupplementalInfo"], QJsonValue("see the second page"));
        QCOMPARE(sent["SourceApp"], QJsonValue("QuorvexPlus"));
        // Without a saved id the key is still sent, with null as its value. A key left out would
        // read as Undefined, which does not equal Null, so the two cases are kept apart here.
        QCOMPARE(sent["workStationId"], workstation ? QJsonValue("WS-EMB-07") : QJsonValue(QJsonValue::Null));

        // The reply is the case's whole list; the repository keeps the tab's part of it.
        if (attachments)
            QCOMPARE(names(*list), QStringList({"requisition-5001.pdf", "insurance-card.png", "slide.png"}));
        else
            QCOMPARE(names(*list), QStringList({"cut-surface.jpg", "slide.png"}));
    }

    void deleteBody_data()
    {
        QTest::addColumn<bool>("attachments");
        QTest::addColumn<QString>("fileId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        // The category sent with a deletion is the name of the tab's list, "attachments" or
        // "pattach", and not the category that an upload from that tab would carry.
        QTest::newRow("attachments tab") << true << "9001"
                                         << "requisition-5001.pdf"
                                         << "attachments";
        QTest::newRow("internal documents tab") << false << "9003"
                                                << "cut-surface.jpg"
                                                << "pattach";
    }
    void deleteBody()
    {
        QFETCH(bool, attachments);
        QFETCH(QString, fileId);
        QFETCH(QString, name);
        QFETCH(QString, category);
        load(kCase);
        bloc().add(DeleteCaseSupplementEvent{kCase, name, attachments, fileId, category});
        // The loader is also hidden before the deletion has begun, so its state alone proves
        // nothing. Waiting for the recorded request as well makes sure that lastObject() has
        // something to read.
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible() && backend().lastRequestTo(kSavePath));
        const OrderedJson o = lastObject();
        QCOMPARE(o.keys(), kObjectKeys);
        const QJsonObject sent = o.toObject();
        QCOMPARE(sent["FileStatus"], QJsonValue("deleted"));
        // A deletion fills the same 17 keys as an upload but sends no content, sub-category or
        // comment. FileId, name, category and case say which record is meant.
        QCOMPARE(sent["FileData"], QJsonValue(""));
        QCOMPARE(sent["SubCategory"], QJsonValue(""));
        QCOMPARE(sent["SupplementalInfo"], QJsonValue(""));
        QCOMPARE(sent["FileId"], QJsonValue(fileId));
        QCOMPARE(sent["AttachmentName"], QJsonValue(name));
        QCOMPARE(sent["Category"], QJsonValue(category));
        QCOMPARE(sent["CaseId"].toInteger(), kCase);
        QVERIFY(sent["CaseId"].isDouble() && sent["CreatedBy"].isDouble());

        QTRY_VERIFY(!names(attachments ? loaded().attachments : loaded().internalDocuments).contains(name));
        // The other tab's list is untouched; the badge is recounted.
        QCOMPARE((attachments ? loaded().internalDocuments : loaded().attachments).size(),
                 attachments ? 1 : 2);
        // The badge counts both tabs together. The case starts with two attachments and one
        // internal document, 3 in all, so deleting from either tab leaves 2.
        QTRY_COMPARE(attachmentBadge(), 2);
    }

    void fileNameOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << "C:\\scans\\slide.png"
                                      << "slide.png";
        QTest::newRow("linux path") << "/home/tech/scans/slide.png"
                                    << "slide.png";
        // Both separators count on every platform, and the last one of either kind decides. Here
        // that is the backslash before b.pdf; cutting at slashes alone would return "a\b.pdf".
        QTest::newRow("mixed separators") << "/mnt/share\\scans/a\\b.pdf"
                                          << "b.pdf";
        QTest::newRow("bare name") << "slide.png"
                                   << "slide.png";
    }
    void fileNameOfPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(SupplementRequests::fileNameOf(path), name);
    }

    // ---- lists and filters --------------------------------------------------------------------

    void refilterRules_data()
    {
        QTest::addColumn<bool>("attachments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("attachments keep all but pattach")
            << true << QStringList{"req", "null-category", "blank", "micro"};
        // "upper" is kept although its category is written PATTACH, so case does not matter, and a
        // sub-category holding the text "null" does not exclude a record. "audio" is dropped for
        // its sub-category and, being pattach, is not among the attachments either: of the seven
        // records, four go to one tab and two to the other.
        QTest::newRow("internal documents keep real pattach") << false << QStringList{"photo", "upper"};
    }
    void refilterRules()
    {
        QFETCH(bool, attachments);
        QFETCH(QStringList, kept);
        const QList<CaseSupplementalsModel> all{record("req", "Requisition", "Insurance"),
                                                record("photo", "pattach", "Worksheet"),
                                                record("audio", "pattach", "Grossing Transcription"),
                                                record("upper", "PATTACH", "null"),
                                                record("null-category", "NULL", ""),
                                                record("blank", "  ", ""),
                                                record("micro", "GrossingMicrograph", "")};
        // refilter() is called on the class with a ready-made list, so no request is involved. The
        // records kept stay in their original order, which the comparison also checks.
        QCOMPARE(names(InternalDocOrAttachmentsRepo::refilter(all, attachments)), kept);
    }

    void loadsBothListsAndCategories()
    {
        // An audio note listed under "pattach" is shown as fetched.
        fake::supplements::addSupplement(backend(), {{"AttachmentName", "note.wav"},
                                                     {"Category", "pattach"},
                                                     {"SubCategory", "Grossing transcription"},
                                                     {"CaseId", kCase},
                                                     {"FileId", "9100"}});
        load(kCase);
        QCOMPARE(loaded().attachmentCategories, QStringList({"Requisition", "Insurance", "Consent Form"}));
        QCOMPARE(loaded().internalDocumentCategories, QStringList({"Worksheet", "Gross Photo"}));
        QCOMPARE(names(loaded().attachments), QStringList({"requisition-5001.pdf", "insurance-card.png"}));
        QCOMPARE(names(loaded().internalDocuments), QStringList({"cut-surface.jpg", "note.wav"}));
        QVERIFY(!loaded().isCaseSupplementLoading);
        // Opening the panel asks for each tab's list and each tab's categories separately, which
        // makes two requests to either path.
        QCOMPARE(backend().requestsTo(kListPath).size(), 2);
        QCOMPARE(backend().requestsTo(kCategoriesPath).size(), 2);
        const QJsonObject list = backend().requestsTo(kListPath).first().json();
        // bodyKeys() is compared as an ordered list, so the order in which the keys are sent is
        // checked here along with their names.
        QCOMPARE(backend().requestsTo(kListPath).first().bodyKeys(),
                 QStringList({"caseId", "category", "sequence"}));
        QVERIFY(list["caseId"].isDouble() && list["sequence"].isDouble());
        QCOMPARE(backend().requestsTo(kCategoriesPath).first().bodyKeys(),
                 QStringList({"organizationId", "categoryType"}));

        // After a save on the internal documents tab the audio note is filtered out.
        const QString path = makeFile("gross.jpg");
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "gross.jpg", false});
        // fetchAttachments shows what the server lists, while a save answers with the whole case,
        // which goes through the filter. The note's sub-category is spelled "Grossing
        // transcription", with a small t, and is still recognised, so that comparison ignores case
        // too.
        QTRY_COMPARE(names(loaded().internalDocuments), QStringList({"cut-surface.jpg", "gross.jpg"}));
    }

    void emptyCaseIsASuccess()
    {
        const auto direct = result(repo().fetchAttachments(kEmptyCase, "attachments"));
        QVERIFY(direct);
        // The two checks keep apart what is easily mixed up: a result that is present but holds no
        // records is a success, while a failed request gives no result at all.
        QVERIFY(direct->isEmpty());
        load(kEmptyCase);
        QVERIFY(loaded().attachments.isEmpty() && loaded().internalDocuments.isEmpty());
        QVERIFY((*m_screen)->snackBarMessages().isEmpty());
    }

    void failedListsAndCategoriesGiveEmptyLists()
    {
        backend().setFault(kListPath, {.status = 500});
        backend().setFault(kCategoriesPath, {.status = 500});
        // load() itself waits for a loaded state and a hidden loader, so it already proves that
        // failures on both paths still end in a usable panel. The checks below add that the lists
        // are empty and that no message appears.
        load(kCase);
        QVERIFY(loaded().attachments.isEmpty() && loaded().internalDocuments.isEmpty());
        QVERIFY(loaded().attachmentCategories.isEmpty() && loaded().internalDocumentCategories.isEmpty());
        QVERIFY((*m_screen)->snackBarMessages().isEmpty());
    }

    // ---- upload outcomes and the pending file ------------------------------------------------

    void failedUploadKeepsThePendingFile_data()
    {
        QTest::addColumn<int>("status"); // 0: an unsuccessful envelope
        QTest::newRow("server error") << 500;
        QTest::newRow("unsuccessful reply") << 0;
    }
    void failedUploadKeepsThePendingFile()
    {
        QFETCH(int, status);
        load(kCase);
        if (status)
            backend().setFault(kSavePath, {.status = status});
        else
            fake::masterdata::setCannedReply(backend(), kSavePath,
                                             fake::envelope("Failure", "Rejected", QJsonValue::Null, 400));
        const QString capture = makeFile("Capture_1.jpg");
        pending().setPending(capture, true);
        // A copy taken before the event, because the upload changes isCaseSupplementLoading at
        // once. Comparing the whole state afterwards shows that a failed upload leaves behind no
        // altered list and no progress flag.
        const auto before = loaded();
        bloc().add(
            SaveCaseSupplementEvent{kCase, "comment", "", capture, "Processing", "Capture_1.jpg", true});
        // Checked straight after add(), with no waiting in between, so the progress flag has to be
        // set before add() returns. A form that stayed up even briefly could be submitted twice.
        QVERIFY(loaded().isCaseSupplementLoading);
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);
        QCOMPARE((*m_screen)->snackBarMessages(), QStringList({"Failed to upload file"}));
        QCOMPARE(loaded(), before);
        // The capture stays on disk and pending, so the form offers it again.
        QVERIFY(QFileInfo::exists(capture));
        QCOMPARE(pending().pendingSupplementFilePath(), capture);
        QVERIFY(pending().pendingSupplementFromCamera());
    }

    void successfulUploadDeletesOnlyACapture_data()
    {
        QTest::addColumn<bool>("captured");
        QTest::newRow("camera capture") << true;
        QTest::newRow("picked file") << false;
    }
    void successfulUploadDeletesOnlyACapture()
    {
        QFETCH(bool, captured);
        load(kCase);
        const QString path = makeFile("picture.jpg");
        // The second argument says whether the application took the picture itself. It alone
        // decides whether the file is deleted after the upload: both rows use the same path inside
        // the temporary folder.
        pending().setPending(path, captured);
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "picture.jpg", true});
        QTRY_VERIFY(names(loaded().attachments).contains("picture.jpg"));
        // A plain QVERIFY, so the pending file has to be cleared by the time the new record shows
        // in the list.
        QVERIFY(!pending().isPending());
        QCOMPARE(QFileInfo::exists(path), !captured);
        QVERIFY((*m_screen)->snackBarMessages().isEmpty());
        // Starts at 3, from two attachments and one internal document; the upload makes it 4.
        QTRY_COMPARE(attachmentBadge(), 4);
    }

    // Only the upload's own answer ends it: a deletion or a reload meanwhile keeps the progress bar
    // up, so the form does not come back offering the file that is still on its way.
    void nothingButItsAnswerEndsAnUpload_data()
    {
        QTest::addColumn<bool>("deletion"); // else the panel is opened again
        QTest::newRow("a deletion") << true;
        QTest::newRow("the panel opened again") << false;
    }
    void nothingButItsAnswerEndsAnUpload()
    {
        QFETCH(bool, deletion);
        load(kCase);
        const QString path = makeFile("scan.pdf");
        pending().setPending(path, false, kCase);
        // Stored when it is answered: the lists asked for meanwhile do not hold it yet.
        backend().setFault(kSavePath, {.remaining = 1, .holdUnrun = true});
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "scan.pdf", true});
        // Waits until the back end really holds the upload. Otherwise what follows could overtake
        // it, and the test would no longer show two operations running side by side.
        QTRY_COMPARE(backend().heldCount(kSavePath), 1);

        if (deletion) {
            // Goes to the same path as the held upload. The fault was set for one request and the
            // upload has used it up, so this one is answered normally.
            bloc().add(DeleteCaseSupplementEvent{kCase, "insurance-card.png", true, "9002", "attachments"});
            QVERIFY(loaded().isCaseSupplementLoading);
            QTRY_VERIFY(!names(loaded().attachments).contains("insurance-card.png"));
        } else {
            // load() has already made list requests, so the count is taken first and two more are
            // awaited, one for each tab.
            const int lists = backend().requestsTo(kListPath).size();
            bloc().add(GetAttachments{kCase});
            QTRY_COMPARE(backend().requestsTo(kListPath).size(), lists + 2);
        }
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible());
        // By now the deletion or the reload has finished and the loader is hidden, yet the upload
        // is still unanswered. Both the progress flag and the pending file must have outlived the
        // other operation.
        QVERIFY(loaded().isCaseSupplementLoading);
        QCOMPARE(pending().pendingSupplementFilePath(), path);

        backend().releaseHeld(kSavePath);
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);
        QVERIFY(!pending().isPending());
        // The deletion uses the save path too and adds one. Either way the upload itself was sent
        // once.
        QCOMPARE(backend().requestsTo(kSavePath).size(), deletion ? 2 : 1);
        // The stored file is listed, though the list shown was asked for before it was stored.
        QTRY_VERIFY(names(loaded().attachments).contains("scan.pdf"));
        // Looked at again when nothing is loading any more, so that a list answer arriving after
        // the upload's own cannot have removed the new file from view.
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible());
        QVERIFY(names(loaded().attachments).contains("scan.pdf"));
    }

    // An upload handed on at a sign-out ends nothing of the next session's: its end neither brings
    // the form back while the next session's upload runs nor takes that session's pending file,
    // though the scanner wrote it to the same path.
    void anUploadOfTheLastSessionEndsNothingOfTheNext()
    {
        load(kCase);
        const QString path = makeFile("scan.pdf", "one");
        pending().setPending(path, false, kCase);
        // Two requests are to be held: the upload of the first session and that of the second.
        backend().setFault(kSavePath, {.remaining = 2, .hold = true});
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "scan.pdf", true});
        QTRY_COMPARE(backend().heldCount(kSavePath), 1);

        // Runs the hooks that a sign-out runs, while the first upload is still held by the back
        // end.
        SessionHooks::resetWorkState();
        load(kCase);
        // The new session starts without a progress bar although the earlier upload is still
        // unanswered: the flag belongs to the session, not to the request.
        QVERIFY(!loaded().isCaseSupplementLoading);
        // Same path, new content. Since the path cannot tell the two uploads apart, the end of the
        // first must be matched to its own choice of file, or it would clear the second one's.
        makeFile("scan.pdf", "two");
        pending().setPending(path, false, kCase);
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "scan.pdf", true});
        QTRY_COMPARE(backend().heldCount(kSavePath), 2);

        // The first upload ends: the badges follow it, nothing else does.
        const int counts = backend().requestsTo(kCountsPath).size();
        backend().releaseFirstHeld(kSavePath);
        // The recount is the visible sign that the end of the first upload has been handled. Only
        // after it does it mean anything that the second upload still shows as running and its
        // file is still pending.
        QTRY_COMPARE(backend().requestsTo(kCountsPath).size(), counts + 1);
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible());
        QVERIFY(loaded().isCaseSupplementLoading);
        QCOMPARE(pending().pendingSupplementFilePath(), path);

        backend().releaseHeld(kSavePath);
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);
        QVERIFY(!pending().isPending());
        QCOMPARE(backend().requestsTo(kSavePath).size(), 2);
        // Both uploads were stored, one for each session, so two records carry the name.
        QCOMPARE(names(loaded().attachments).count("scan.pdf"), 2);
    }

    // After an unconfirmed upload the list is read before sending again. A record of the same name
    // that the list already held is an older file, not this upload: lost on the way, the file goes
    // again; stored with its reply lost or unreadable, it does not go twice.
    void retriedUploadLooksPastOlderFilesOfItsName_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("unreadable"); // a success reply whose content is not a list
        QTest::newRow("request lost") << false << false;
        QTest::newRow("applied, reply lost") << true << false;
        QTest::newRow("stored, reply unreadable") << true << true;
    }
    void retriedUploadLooksPastOlderFilesOfItsName()
    {
        QFETCH(bool, applied);
        QFETCH(bool, unreadable);
        // The panel is loaded before the upload so that the record already on the case is known.
        // The retry has to tell this older file from one that the first attempt may have stored.
        load(kCase);
        const QString name = "requisition-5001.pdf"; // the case already holds one
        const QString capture = makeFile(name);
        pending().setPending(capture, true);
        if (unreadable)
            backend().setFault(kSavePath, {.remaining = 1, .appliedWithContent = QJsonObject()});
        else if (applied)
            backend().setFault(kSavePath, {.remaining = 1, .appliedReplyLost = true});
        else
            backend().setFault(kSavePath, {.remaining = 1, .closeWithoutReply = true});
        // One event object is sent twice, so the retry is the same request in every field, and the
        // file behind it has not changed either.
        const SaveCaseSupplementEvent save{kCase, "", "Requisition", capture, "Processing", name, true};
        bloc().add(save);
        // An upload whose outcome is unknown has its own message, distinct from "Failed to upload
        // file" for one that was refused. The file stays pending in both cases.
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({Written::kNotConfirmed}));
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);
        QCOMPARE(pending().pendingSupplementFilePath(), capture);

        bloc().add(save);
        QTRY_VERIFY(!pending().isPending());
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);
        // If the first attempt was applied, the case holds two records of the name when the retry
        // reads the list, so nothing is sent and the count stays at 1. If it was lost, the list
        // still holds one, and the upload goes out a second time.
        QCOMPARE(backend().requestsTo(kSavePath).size(), applied ? 1 : 2);
        // The older file and exactly one new one, whichever way the first attempt went. Three
        // would mean it was stored twice, one that it was taken for the old file.
        QCOMPARE(names(loaded().attachments).count(name), 2);
        QVERIFY(!QFileInfo::exists(capture));
        // The single message is the one from the first attempt; the retry succeeds without a word.
        QCOMPARE((*m_screen)->snackBarMessages().size(), 1);
    }

    // Only a retry of the same bytes is read back: another file under the name (a scanner that
    // always writes scan.pdf) is sent, and a sign-out forgets what the session left unconfirmed.
    void onlyTheSameFileIsReadBackAfterAnUnconfirmedUpload_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("signOut");
        // Together the rows show that neither the name alone nor equal content alone is enough:
        // the bytes have to match, and the unconfirmed upload has to belong to the current
        // session.
        QTest::newRow("other content, same name") << QByteArray("two") << false;
        QTest::newRow("same content after a sign-out") << QByteArray("one") << true;
    }
    void onlyTheSameFileIsReadBackAfterAnUnconfirmedUpload()
    {
        QFETCH(QByteArray, second);
        QFETCH(bool, signOut);
        load(kCase);
        const QString path = makeFile("scan.pdf", "one");
        backend().setFault(kSavePath, {.remaining = 1, .appliedReplyLost = true});
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "scan.pdf", true});
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({Written::kNotConfirmed}));
        QTRY_VERIFY(!loaded().isCaseSupplementLoading);

        // The user leaves and comes back: the stored first file is listed.
        if (signOut)
            SessionHooks::resetWorkState();
        load(kCase);
        // The lost reply belonged to a stored upload, so the file is on the list before the second
        // attempt starts. A check by name alone would take it for that attempt and send nothing.
        QCOMPARE(names(loaded().attachments).count("scan.pdf"), 1);
        makeFile("scan.pdf", second);
        pending().setPending(path, false, kCase);
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "scan.pdf", true});
        QTRY_VERIFY(!pending().isPending());
        QCOMPARE(backend().requestsTo(kSavePath).size(), 2);
        // The last request must carry the second file's bytes, which shows that the content was
        // read again from the path and not kept from the first attempt.
        QCOMPARE(lastObject().value("FileData").toJsonValue(),
                 QJsonValue(QString::fromLatin1(second.toBase64())));
        QCOMPARE(names(loaded().attachments).count("scan.pdf"), 2);
    }

    void fileOverTheLimitIsRefusedUnread()
    {
        AppConfig config = AppConfig::current();
        config.maxUploadBytes = 1024;
        AppConfig::setCurrent(config);
        // One byte over the limit. The limit applies to the file and not to its encoded form: the
        // 1024 bytes accepted below grow to 1368 base64 characters.
        const QString path = makeFile("scan.pdf", QByteArray(1025, 'x'));
        QVERIFY(!result(repo().saveSupplements("scan.pdf", kCase, path, true, "Processing", "", "", {})));
        QCOMPARE((*m_screen)->snackBarMessages(), QStringList({"File is too large to upload."}));
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
        // At the limit it goes.
        QVERIFY(result(repo().saveSupplements("ok.pdf", kCase, makeFile("ok.pdf", QByteArray(1024, 'x')),
                                              true, "Processing", "", "", {})));
    }

    void unreadableFileOrNoUserIsSilent()
    {
        QVERIFY(!result(
            repo().saveSupplements("gone.jpg", kCase, m_files->filePath("gone.jpg"), true, "P", "", "", {})));
        result(SessionManager::instance().deleteLocalCacheKey());
        // The application id is set again after the cache is cleared, so that the user is what the
        // next upload lacks. Its file exists, which rules out the first cause tested above.
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        QVERIFY(!result(repo().saveSupplements("a.jpg", kCase, makeFile("a.jpg"), true, "P", "", "", {})));
        QVERIFY((*m_screen)->snackBarMessages().isEmpty());
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
    }

    void pendingFileRules()
    {
        const QString capture = makeFile("Capture_2.jpg");
        const QString picked = makeFile("own.pdf");
        // The spy is set up before the first change because it records only what is emitted after
        // it is connected.
        QSignalSpy changed(&pending(), &PendingSupplementFile::changed);
        pending().setPending(capture, true);
        // A replacing pick deletes the capture; the picked file is never deleted.
        pending().setPending(picked, false);
        QVERIFY(!QFileInfo::exists(capture));
        pending().discard();
        QVERIFY(QFileInfo::exists(picked));
        QVERIFY(!pending().isPending() && !pending().pendingSupplementFromCamera());
        // An upload of some other file, or of an earlier choice of this one, leaves it alone.
        pending().setPending(picked, false);
        // uploaded() needs both the path and the choice number to match and returns false
        // otherwise. This line has the current number with another file, the next one the right
        // file with an earlier number; the number is what tells two choices of one path apart.
        QVERIFY(!pending().uploaded(makeFile("other.jpg"), pending().choice()));
        QVERIFY(!pending().uploaded(picked, pending().choice() - 1));
        QCOMPARE(pending().pendingSupplementFilePath(), picked);
        // Four changes: the capture, the pick that replaces it, the discard, and the second pick.
        // The two refused calls to uploaded() add none.
        QCOMPARE(changed.count(), 4);

        // A "capture" outside that folder is let go without being deleted.
        QTemporaryDir elsewhere;
        // Marked as a capture below but lying in a directory of its own, so the folder check is
        // what keeps it from being deleted.
        const QString outside = elsewhere.filePath("Capture_3.jpg");
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        pending().setPending(outside, true);
        pending().discard();
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(!pending().isPending());
    }

    // ---- download -----------------------------------------------------------------------------

    void downloadSendsFourKeysAndSavesSafely()
    {
        // The event carries all that the download needs, so no case has to be loaded first.
        bloc().add(ViewAttachmentEvent{"requisition-5001.pdf", "9001", "case-5001", "\\\\fs01\\Supplements"});
        QTRY_VERIFY(backend().lastRequestTo(kContentPath) && !(*m_screen)->isLoaderVisible());
        const auto request = *backend().lastRequestTo(kContentPath);
        QCOMPARE(request.bodyKeys(), QStringList({"storageFileId", "basePath", "filePath", "fileName"}));
        // The event's base path starts with two backslashes and has one before "Supplements"; the
        // sent value has four and two. json() has already undone the JSON escaping, so the
        // doubling is part of the value itself.
        QCOMPARE(request.json()["basePath"], QJsonValue("\\\\\\\\fs01\\\\Supplements"));
        QCOMPARE(request.json()["storageFileId"], QJsonValue(""));
        // The saved name is the document's name with the file id put before the extension, so two
        // records of the same name do not overwrite each other.
        QFile saved(m_files->filePath("Downloads/requisition-5001_9001.pdf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray::fromBase64("JVBERi0xLjQKJWZha2UgcmVxdWlzaXRpb24K"));
        QVERIFY((*m_screen)->snackBarMessages().isEmpty());
    }

    void downloadedNameStaysInsideDownloads()
    {
        // A stored name with path parts is saved under its last part, inside Downloads.
        fake::supplements::addSupplement(backend(),
                                         {{"AttachmentName", "..\\..\\run.pdf"},
                                          {"BasePath", "B"},
                                          {"FilePath", "F"},
                                          {"Category", "Requisition"},
                                          {"CaseId", kCase},
                                          {"FileId", "77"}},
                                         "%PDF");
        bloc().add(ViewAttachmentEvent{"..\\..\\run.pdf", "77", "F", "B"});
        QTRY_VERIFY(QFileInfo::exists(m_files->filePath("Downloads/run_77.pdf")));
        // The whole folder is listed, not just the expected name looked up, so a second copy under
        // another name would show as well.
        QCOMPARE(QDir(m_files->filePath("Downloads")).entryList(QDir::Files), QStringList({"run_77.pdf"}));
        QVERIFY(!QFileInfo::exists(m_files->filePath("run.pdf")));
    }

    // An opened document is the session's: written into the application's private folder, not the
    // Downloads folder that everyone at the workstation's account reads, and gone at sign-out.
    void openedDocumentsGoWithTheSession()
    {
        // Clears the folder that init() set for the tests.
        Utils::setDownloadsFolder({}); // where the application puts them itself
        // Searches the subfolders too, since the test does not rely on which one is used. An empty
        // string means not written yet, which lets QTRY_VERIFY poll it.
        const auto written = [] {
            QDirIterator it(Utils::tempFolder(), {"requisition-5001_9001.pdf"}, QDir::Files,
                            QDirIterator::Subdirectories);
            return it.hasNext() ? it.next() : QString();
        };
        bloc().add(ViewAttachmentEvent{"requisition-5001.pdf", "9001", "case-5001", "\\\\fs01\\Supplements"});
        QTRY_VERIFY(!written().isEmpty());
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible());
        const QString path = written();
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The permissions are read from the folder that holds the document, not from the file:
        // group and others must have no rights on it at all.
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others, QFile::Permissions());
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
                                   "/requisition-5001_9001.pdf"));

        SessionHooks::resetWorkState();
        QVERIFY(!QFileInfo::exists(path));
    }

    void uploadLimitComesFromTheSettings_data()
    {
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("absent") << QJsonValue() << qint64(25) * 1024 * 1024;
        QTest::newRow("set") << QJsonValue(2) << qint64(2) * 1024 * 1024;
        // A value that cannot be a size is ignored rather than rejected: the configuration still
        // loads, with the default limit in place.
        QTest::newRow("nonsense keeps the default") << QJsonValue(-3) << qint64(25) * 1024 * 1024;
    }
    void uploadLimitComesFromTheSettings()
    {
        QFETCH(QJsonValue, setting);
        QFETCH(qint64, bytes);
        QJsonObject json{{"tenants", QJsonObject{{"t", "https://127.0.0.1:1/"}}}};
        if (!setting.isUndefined())
            json.insert("maxUploadMegabytes", setting);
        QString error;
        const auto config = AppConfig::fromJson(json, ".", &error);
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->maxUploadBytes, bytes);
    }

    void uploadedContentComesBackByItsRecord()
    {
        load(kCase);
        const QString path = makeFile("worksheet.pdf", "%PDF worksheet");
        bloc().add(SaveCaseSupplementEvent{kCase, "", "", path, "Processing", "worksheet.pdf", false});
        QTRY_VERIFY(names(loaded().internalDocuments).contains("worksheet.pdf"));
        // New records come at the end of the list, so last() is the file just uploaded. Its id and
        // paths are the server's own, and the download has to work with exactly these.
        const CaseSupplementalsModel stored = loaded().internalDocuments.last();
        // The upload goes out as "Processing - Photo Attachment", as uploadBody shows, but the
        // record comes back as pattach, the category that the internal documents filter looks for.
        QCOMPARE(stored.category, QString("pattach"));
        bloc().add(
            ViewAttachmentEvent{stored.attachmentName, stored.fileId, stored.filePath, stored.basePath});
        const QString saved = m_files->filePath("Downloads/worksheet_" + stored.fileId + ".pdf");
        QTRY_VERIFY(QFileInfo::exists(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF worksheet"));
    }

    void failedDownload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("basePath");
        QTest::newRow("unknown file") << "missing.pdf"
                                      << "\\\\fs01\\Supplements";
        // A path the request names is never read: only records the server issued are served.
        QTest::newRow("a path of the server's own") << "../../etc/passwd"
                                                    << "/";
    }
    void failedDownload()
    {
        QFETCH(QString, name);
        QFETCH(QString, basePath);
        bloc().add(ViewAttachmentEvent{name, "1", "case-5001", basePath});
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({"Failed to load the data."}));
        QTRY_VERIFY(!(*m_screen)->isLoaderVisible());
        // A failed download must leave no empty or partial file behind. The check also holds if
        // the folder was never created.
        QVERIFY(QDir(m_files->filePath("Downloads")).isEmpty());
    }

    // ---- the fake server's checks ------------------------------------------------------------

    void serverRefusesMalformedObjects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        // Built by the application's own function, so the rows start from what is really sent and
        // each breaks a single rule.
        const QByteArray good = SupplementRequests::supplementBody({.attachmentName = "a.jpg",
                                                                    .fileData = "eA==",
                                                                    .createdBy = 5012,
                                                                    .category = "Requisition",
                                                                    .caseId = kCase})
                                    .toBytes();
        QTest::newRow("well formed") << good << true;
        // If the text to be replaced were no longer found, the body would stay well formed and be
        // accepted, so the row would fail instead of quietly testing nothing.
        QTest::newRow("quoted case id")
            << QByteArray(good).replace("\"CaseId\":5001", "\"CaseId\":\"5001\"") << false;
        // mid() strips the outer brackets, leaving the bare object; two of these are joined inside
        // a new pair. The result is valid JSON, so it is the number of objects that gets refused.
        QTest::newRow("two objects") << QByteArray("[") + good.mid(1, good.size() - 2) + "," +
                                            good.mid(1, good.size() - 2) + "]"
                                     << false;
        QTest::newRow("keys out of order")
            << QByteArray(good).replace("\"FileExtension\":\"\",\"FilePath\":\"\"",
                                        "\"FilePath\":\"\",\"FileExtension\":\"\"")
            << false;
    }
    void serverRefusesMalformedObjects()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        // Goes past the repository straight to the service, so the body arrives as written.
        // OrderedJson keeps the key order through parsing, which the row with swapped keys depends
        // on.
        const auto reply = result(ApiServices::instance().postReq("api/v2/savecaseattachments",
                                                                  RequestBody(OrderedJson::parse(body))));
        QCOMPARE(reply.has_value(), accepted);
    }

    // ---- platform pieces ----------------------------------------------------------------------

    void privateTempFolderIsEmptiedAtStart()
    {
        QTemporaryDir root;
        // A name inside a new directory, so the private folder does not exist beforehand and its
        // permissions are those the application gave it.
        Utils::setTempFolder(root.filePath("private"));
        const QString folder = Utils::tempFolder();
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Qt also reports separate flags for the current user. The mask removes them, leaving
        // owner, group and others: the owner must have all three rights, the rest none.
        QCOMPARE(QFileInfo(folder).permissions() & (owner | others), owner);
        const QString copy = Utils::createTimestampedFileTempCopy(makeFile("left.jpg"));
        QCOMPARE(QFileInfo(copy).absolutePath(), folder);
        // A subfolder with a file in it, because emptying the folder has to reach below the top
        // level.
        QDir(folder).mkdir("sub");
        QFile(folder + "/sub/x").open(QIODevice::WriteOnly);
        // The next start empties it.
        Utils::prepareTempFolder();
        // Hidden entries are included, so nothing can survive the cleaning unnoticed. The line
        // after it checks that the source of the copy, which lies outside the folder, is
        // untouched.
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(QFileInfo::exists(m_files->filePath("left.jpg")));
        Utils::setTempFolder({});
    }

    void noCameraServiceListsNone()
    {
        QCOMPARE(result(Utils::getCamerasLength()), 0);
        // The short name ends before the device path in angle brackets and is trimmed on both
        // sides. Without such a part, as in the next line, trimming is all that happens.
        QCOMPARE(CameraDescription{" USB Camera <\\\\?\\usb#vid_046d>"}.shortName(), QString("USB Camera"));
        QCOMPARE(CameraDescription{"  Integrated Webcam "}.shortName(), QString("Integrated Webcam"));
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display. The .moc include
// that follows is needed because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCaseSupplements)
#include "tst_case_supplements.moc"
