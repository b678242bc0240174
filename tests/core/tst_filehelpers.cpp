/*
 * Tests picking, deleting, copying and downloading files through the Utils functions, with a fake
 * platform layer in place of real dialogs and viewers. Each test runs between init and cleanup,
 * which install the fake and a fresh temporary folder in Utils' global settings and take them out
 * again. Tests script the fake's answers beforehand, call Utils, then compare the returned path,
 * the files on disk and what the fake recorded. Table-driven tests take their rows from the slot
 * of the same name ending in _data.
 */
#include "TestSupport.h"
#include "utils/FileUtils.h"
#include "utils/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers dialogs at once and records what it was asked to open.
class FakePlatformFiles : public PlatformFiles {
public:
    // Left empty, it stands for a dialog the user cancelled.
    std::optional<QString> nextFile;
    bool failDialog = false;
    FilePickType askedType = FilePickType::any;
    QStringList askedExtensions;
    QStringList opened;
    QStringList shownInFolder;

    QCoro::Task<std::optional<QString>> pickFile(FilePickType type, QStringList extensions) override
    {
        // Recorded before the possible throw, so the request can be checked in the failing case
        // too.
        askedType = type;
        askedExtensions = extensions;
        if (failDialog)
            throw FileError("dialog failed");
        co_return nextFile;
    }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override
    {
        throw FileError("no camera source");
        // Never reached, but a co_return is what makes this function a coroutine. Without it the
        // error would be thrown straight out of the call instead of through the returned task.
        co_return std::nullopt;
    }
    bool openFile(const QString& path) override
    {
        opened << path;
        return true;
    }
    bool showInFolder(const QString& path) override
    {
        shownInFolder << path;
        return true;
    }
};

// A file that cannot be opened reads as empty, so a comparison proves something only when the
// expected bytes are not empty, as they are throughout these tests.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Mask for the permission checks: ANDed with a file's permissions it gives no flags at all when
// only the owner has access.
const QFileDevice::Permissions kOthersAndGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

// The fixture owns the fake through a raw pointer and the folder through a unique_ptr. QtTest
// calls init and cleanup around each data row, so no recorded path or saved file carries over from
// one row to the next.
class TestFileHelpers : public QObject {
    Q_OBJECT

    FakePlatformFiles* m_files = nullptr;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_downloads;

private slots:
    void init()
    {
        m_files = new FakePlatformFiles;
        Utils::setPlatformFiles(m_files);
        m_root = std::make_unique<QTemporaryDir>();
        m_downloads = m_root->filePath("Downloads"); // not there yet: the save creates it
        Utils::setDownloadsFolder(m_downloads);
    }

    // Runs after a failed test too, since a failing QCOMPARE only returns from the test slot. The
    // fake is taken out of Utils before it is deleted, so Utils is not left with a dangling
    // pointer.
    void cleanup()
    {
        Utils::setPlatformFiles(nullptr);
        delete m_files;
        Utils::setDownloadsFolder({});
        m_root.reset();
    }

    void getFileClosesTheOverlayWhateverTheDialogDoes_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::newRow("picked") << false << std::optional<QString>("/tmp/report.pdf");
        QTest::newRow("cancelled") << false << std::optional<QString>();
        QTest::newRow("dialog failed") << true << std::optional<QString>();
    }

    // A picked file comes back as it is, while a cancelled dialog and a FileError both come back
    // as an empty optional. In all three rows the loader must have been shown exactly once and be
    // gone at the end.
    void getFileClosesTheOverlayWhateverTheDialogDoes()
    {
        QFETCH(bool, fail);
        QFETCH(std::optional<QString>, picked);
        test::ScopedScreen screen;
        m_files->failDialog = fail;
        m_files->nextFile = picked;
        const auto got = test::result(Utils::getFile(FilePickType::custom, {"pdf", "png"}));
        QCOMPARE(got, fail ? std::nullopt : picked);
        QCOMPARE(m_files->askedType, FilePickType::custom);
        QCOMPARE(m_files->askedExtensions, QStringList({"pdf", "png"}));
        QCOMPARE(screen->loadersShown, 1);
        QVERIFY(!screen->isLoaderVisible());
    }

    // The fake's camera call always throws FileError; the caller must get an empty optional, not
    // the exception.
    void getImageGivesNothingWithoutACamera() { QCOMPARE(test::result(Utils::getImage()), std::nullopt); }

    void deleteFile()
    {
        const QString path = m_root->filePath("gone.png");
        // Deleting a file that does not exist reports false rather than throwing.
        QVERIFY(!Utils::deleteFileWithPath(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(Utils::deleteFileWithPath(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!Utils::deleteFileWithPath(m_root->path())); // a folder is not a file
    }

    void temporaryCopiesNeverOverwriteEachOther()
    {
        const QString source = m_root->filePath("capture.png");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("first");
        f.close();

        const QString first = Utils::createTimestampedFileTempCopy(source);
        // The source is written again under the same path with other bytes, so the two copies
        // start from the same file name and only their content tells them apart.
        QVERIFY(QFile::remove(source));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("second");
        f.close();
        const QString second = Utils::createTimestampedFileTempCopy(source);

        // The optional "-" and number leaves room for two copies with the same 14 digits, as in
        // Image_ plus the digits plus "-1.png".
        static const QRegularExpression name(R"(^Image_\d{14}(-\d+)?\.png$)");
        QVERIFY2(name.match(QFileInfo(first).fileName()).hasMatch(), qPrintable(first));
        QVERIFY2(name.match(QFileInfo(second).fileName()).hasMatch(), qPrintable(second));
        QCOMPARE(QFileInfo(first).absolutePath(), Utils::tempFolder());
        QVERIFY(first != second);
        QCOMPARE(readAll(first), QByteArray("first"));
        QCOMPARE(readAll(second), QByteArray("second"));

        QVERIFY_THROWS_EXCEPTION(FileError,
                                 Utils::createTimestampedFileTempCopy(m_root->filePath("none.png")));
    }

    void downloadNames_data()
    {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "biopsy.pdf"
                               << "812"
                               << "biopsy_812.pdf";
        QTest::newRow("dots inside") << "report.final.pdf"
                                     << "7"
                                     << "report.final_7.pdf";
        // Only the trailing extension is cut, never the same text inside the name.
        QTest::newRow("extension text repeated") << "a.pdf.pdf"
                                                 << "7"
                                                 << "a.pdf_7.pdf";
        QTest::newRow("extension text inside the name") << "a.pdfx.pdf"
                                                        << "41"
                                                        << "a.pdfx_41.pdf";
        QTest::newRow("image name repeated") << "scan.png.png"
                                             << "41"
                                             << "scan.png_41.png";
        // A name the file system would refuse is cut to 255 bytes, keeping the id and extension.
        QTest::newRow("300 characters") << QString(300, 'n') + ".pdf"
                                        << "41" << QString(248, 'n') + "_41.pdf";
        // The limit counts UTF-8 bytes, not characters. "_41.pdf" takes 7 of the 255, leaving 248:
        // that is 248 times "n" in the row above, but only 124 of this two-byte letter.
        QTest::newRow("300 two-byte characters") << QString(300, QChar(0xE9)) + ".pdf"
                                                 << "41" << QString(124, QChar(0xE9)) + "_41.pdf";
        QTest::newRow("no extension") << "README"
                                      << "7"
                                      << "README_7";
        // Backslashes count as separators on every platform, so only the part after the last one
        // is kept.
        QTest::newRow("windows path") << "..\\..\\x.exe"
                                      << "7"
                                      << "x_7.exe";
        QTest::newRow("unix path") << "/etc/passwd"
                                   << "7"
                                   << "passwd_7";
        // Windows reserves such names whatever their extension, so the base becomes "attachment".
        // The next row shows that lower case is caught as well and that the extension stays.
        QTest::newRow("device name") << "CON"
                                     << "7"
                                     << "attachment_7";
        QTest::newRow("device name with extension") << "lpt1.pdf"
                                                    << "7"
                                                    << "attachment_7.pdf";
        QTest::newRow("control character") << QString("a\u0001b.pdf") << "7"
                                           << "ab_7.pdf";
        // U+202E makes the text after it display right to left, so "fdp.exe" would look like
        // "exe.pdf". The character is dropped and the real extension stays last.
        QTest::newRow("direction override") << QString("invoice\u202Efdp.exe") << "7"
                                            << "invoicefdp_7.exe";
        QTest::newRow("parent folder only") << ".."
                                            << "7"
                                            << "attachment_7";
        // Nothing stands before the only dot, so the base falls back to "attachment" and the rest
        // counts as the extension.
        QTest::newRow("hidden file") << ".bashrc"
                                     << "7"
                                     << "attachment_7.bashrc";
        // The tail has to go before the extension is split off, or the last dot found would be one
        // of the trailing ones.
        QTest::newRow("trailing dots and blanks") << "scan.png. . "
                                                  << "7"
                                                  << "scan_7.png";
        QTest::newRow("reserved characters") << "a<b>:c|d?.pdf"
                                             << "7"
                                             << "abcd_7.pdf";
        // The suffix is filtered too: the slash goes, and the two dots left are harmless inside a
        // single name.
        QTest::newRow("suffix cannot climb") << "a.pdf"
                                             << "../7"
                                             << "a_..7.pdf";
    }

    void downloadNames()
    {
        QFETCH(QString, attachment);
        QFETCH(QString, suffix);
        QFETCH(QString, saved);
        QCOMPARE(Utils::downloadFileName(attachment, suffix), saved);
    }

    // An id longer than a name may be still gives a name within the limit, one name per id.
    void longIdsStayWithinTheLimit()
    {
        const QString id(300, '9');
        QString other = id;
        // The ids differ only in their last character, far beyond the cut, so simply cutting the
        // id would give both the same name.
        other[299] = '8';
        const QString saved = Utils::downloadFileName("report.pdf", id);
        QVERIFY2(saved.toUtf8().size() <= Utils::kMaxFileNameBytes, qPrintable(saved));
        QVERIFY(saved.startsWith("report_999"));
        QVERIFY(saved.endsWith(".pdf"));
        QVERIFY(saved != Utils::downloadFileName("report.pdf", other));
        // 200 two-byte letters make 400 bytes, so the id has to be measured in bytes as well.
        const QString wide = Utils::downloadFileName("r.pdf", QString(200, QChar(0x00E9)));
        QVERIFY(wide.toUtf8().size() <= Utils::kMaxFileNameBytes);
        QVERIFY(wide.startsWith(QString("r_") + QChar(0x00E9)));
    }

    void saveAndOpenWritesAndOpensADocument()
    {
        const QString path = Utils::saveAndOpenFile("v1", "biopsy.pdf", "812");
        // Resolved only after the save, because canonicalPath gives an empty string for a folder
        // that does not exist yet.
        const QString folder = QDir(m_downloads).canonicalPath();
        QCOMPARE(path, folder + "/biopsy_812.pdf");
        QCOMPARE(readAll(path), QByteArray("v1"));
        QCOMPARE(m_files->opened, QStringList{path});
        // Readable by its owner only, as every file the application writes.
        QCOMPARE(QFileInfo(path).permissions() & kOthersAndGroup, QFileDevice::Permissions());

        // The same supplement again replaces the earlier download.
        Utils::saveAndOpenFile("v2", "biopsy.pdf", "812");
        QCOMPARE(readAll(path), QByteArray("v2"));
        // Exactly one entry: the second save left no extra copy under another name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"biopsy_812.pdf"});
        // Checked again because replacing a file may create a new one with permissions of its own.
        QCOMPARE(QFileInfo(path).permissions() & kOthersAndGroup, QFileDevice::Permissions());

        // A very long name is saved, cut.
        const QString longPath = Utils::saveAndOpenFile("v3", QString(300, 'n') + ".pdf", "41");
        QCOMPARE(QFileInfo(longPath).fileName(), QString(248, 'n') + "_41.pdf");
        QCOMPARE(readAll(longPath), QByteArray("v3"));
    }

    void hostileNamesStayInsideAndAreNotRun_data()
    {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("saved");
        // True when the saved file is handed to openFile, false when it is only shown in its
        // folder. Names without an extension belong to the second group, and the case of an
        // extension makes no difference.
        QTest::addColumn<bool>("opened");
        QTest::newRow("climbing executable") << "..\\..\\x.exe"
                                             << "x_7.exe" << false;
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "passwd_7" << false;
        QTest::newRow("device name") << "CON"
                                     << "attachment_7" << false;
        QTest::newRow("control character") << QString("a\u0001b.pdf") << "ab_7.pdf" << true;
        QTest::newRow("script") << "run.BAT"
                                << "run_7.BAT" << false;
        QTest::newRow("image, any case") << "slide.JPG"
                                         << "slide_7.JPG" << true;
        QTest::newRow("audio") << "note.m4a"
                               << "note_7.m4a" << true;
    }

    void hostileNamesStayInsideAndAreNotRun()
    {
        QFETCH(QString, attachment);
        QFETCH(QString, saved);
        QFETCH(bool, opened);
        const QString path = Utils::saveAndOpenFile("bytes", attachment, "7");
        const QString folder = QDir(m_downloads).canonicalPath();
        QCOMPARE(path, folder + "/" + saved);
        // Hidden entries are listed too, so a stray dot file would fail the comparison.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
        // Nothing may appear beside the downloads folder either.
        QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Downloads"});
        // The path must reach exactly one of the two lists, and only once.
        QCOMPARE(m_files->opened, opened ? QStringList{path} : QStringList{});
        QCOMPARE(m_files->shownInFolder, opened ? QStringList{} : QStringList{path});
    }

    void aLinkOutOfTheFolderIsNotFollowed()
    {
        // The save normally creates this folder, but the link has to be in place before it runs.
        QVERIFY(QDir().mkpath(m_downloads));
        const QString outside = m_root->filePath("outside.pdf");
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        // The link bears the very name the save will choose for "biopsy.pdf" and "812", so writing
        // through it would change outside.pdf.
        QVERIFY(QFile::link(outside, m_downloads + "/biopsy_812.pdf"));

        QVERIFY_THROWS_EXCEPTION(FileError, Utils::saveAndOpenFile("evil", "biopsy.pdf", "812"));
        QCOMPARE(readAll(outside), QByteArray("keep"));
        QVERIFY(m_files->opened.isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
