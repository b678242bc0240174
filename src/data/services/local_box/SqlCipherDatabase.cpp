/*
 * Opens one SQLCipher file and runs its statements, turning SQLite's error codes into BoxError.
 * open() works in a fixed order: it makes the file private, opens it, sets the key, checks that
 * SQLCipher is linked, then reads once to prove the key. After that exec() runs whole statements,
 * and prepare() gives a Statement that is bound, stepped and read, then reset() for another run. A
 * Statement keeps the database handle only to fetch error messages; it owns just its prepared
 * statement.
 */
#include "data/services/local_box/SqlCipherDatabase.h"

#include "data/services/local_box/BoxError.h"

#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A null pointer would bind NULL where the columns are NOT NULL: an empty value stays a value.
const char kEmpty = 0;

[[noreturn]] void failOn(sqlite3* db, const char* what)
{
    throw BoxError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace

std::unique_ptr<SqlCipherDatabase> SqlCipherDatabase::open(const QString& path, const QByteArray& key)
{
    if (key.size() != 32)
        throw BoxError(QStringLiteral("The box key must be 32 bytes"));
    // The file is the owner's alone from its first byte; SQLite gives its journals the same mode.
    const QByteArray native = QFile::encodeName(path);
    // The mode given here counts only when the call creates the file; fchmod sets it on a file
    // that was there already.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw BoxError(QStringLiteral("Cannot open the box: the file cannot be made private"));
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle gets its owner before rc is looked at: SQLite can hand out a handle even when
    // opening fails, and it must still be closed after its message is read.
    std::unique_ptr<SqlCipherDatabase> db(new SqlCipherDatabase(raw, path));
    if (rc != SQLITE_OK)
        db->fail("Cannot open the box");

    // A raw key: the hex text is made here from bytes, never from outside input.
    const QByteArray pragma = "PRAGMA key = \"x'" + key.toHex() + "'\";";
    // The key has to be set before the first statement that reads the database file.
    db->exec(pragma.constData());

    // Plain SQLite would ignore the key and write the box in clear.
    Statement version = db->prepare("PRAGMA cipher_version;");
    if (!version.step() || version.columnText(0).isEmpty())
        throw BoxError(QStringLiteral("The box store needs SQLCipher; the linked SQLite cannot encrypt"));

    // A wrong key only shows on the first read.
    Statement check = db->prepare("SELECT count(*) FROM sqlite_master;");
    // The result is not needed: step() throws when the file cannot be decrypted.
    check.step();
    return db;
}

SqlCipherDatabase::~SqlCipherDatabase()
{
    // The v2 form tolerates a Statement that outlives this object: SQLite then keeps the
    // connection until the last statement is finalized.
    sqlite3_close_v2(m_db);
}

void SqlCipherDatabase::fail(const char* what) const
{
    failOn(m_db, what);
}

void SqlCipherDatabase::exec(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("Box statement failed");
}

SqlCipherDatabase::Statement SqlCipherDatabase::prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail("Box statement failed");
    return Statement(m_db, stmt);
}

SqlCipherDatabase::Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Finalizing a null statement does nothing, so only the new owner releases it.
    other.m_stmt = nullptr;
}

SqlCipherDatabase::Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

SqlCipherDatabase::Statement& SqlCipherDatabase::Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at once; utf8 is gone when this method returns.
    // Parameter indexes start at 1, column indexes at 0.
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failOn(m_db, "Box bind failed");
    return *this;
}

SqlCipherDatabase::Statement& SqlCipherDatabase::Statement::bind(int index, const QByteArray& blob)
{
    if (sqlite3_bind_blob(m_stmt, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failOn(m_db, "Box bind failed");
    return *this;
}

SqlCipherDatabase::Statement& SqlCipherDatabase::Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        failOn(m_db, "Box bind failed");
    return *this;
}

SqlCipherDatabase::Statement& SqlCipherDatabase::Statement::bindTextView(int index, QByteArrayView utf8)
{
    // SQLITE_STATIC stores just the pointer. A null view of size 0 is bound as kEmpty with length
    // 0, which is an empty text and not NULL.
    const char* data = utf8.data() ? utf8.data() : &kEmpty;
    if (sqlite3_bind_text(m_stmt, index, data, int(utf8.size()), SQLITE_STATIC) != SQLITE_OK)
        failOn(m_db, "Box bind failed");
    return *this;
}

SqlCipherDatabase::Statement& SqlCipherDatabase::Statement::bindBlobView(int index, QByteArrayView blob)
{
    const char* data = blob.data() ? blob.data() : &kEmpty;
    if (sqlite3_bind_blob(m_stmt, index, data, int(blob.size()), SQLITE_STATIC) != SQLITE_OK)
        failOn(m_db, "Box bind failed");
    return *this;
}

bool SqlCipherDatabase::Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Anything but a row or the end is an error, such as a busy or damaged file, and does not
    // return.
    failOn(m_db, "Box read failed");
}

void SqlCipherDatabase::Statement::reset()
{
    // The result is ignored because it only repeats an error that step() has already thrown.
    // Clearing the bindings then drops the pointers to the bytes of bindTextView() and
    // bindBlobView().
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString SqlCipherDatabase::Statement::columnText(int column) const
{
    // The text is fetched before its length, since this call may convert the value and so change
    // its byte count. A NULL column gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray SqlCipherDatabase::Statement::columnBlob(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column))
                : QByteArray();
}

QByteArrayView SqlCipherDatabase::Statement::columnView(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    // SQLite also returns a null pointer for a blob of length zero, so NULL and empty both come
    // out as an empty view.
    return data ? QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column))
                : QByteArrayView();
}

qint64 SqlCipherDatabase::Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}
