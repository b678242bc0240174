/*
 * Keeps typed records in one SQLCipher table per box and tracks the open boxes in a process-wide
 * registry. BoxStore must get a folder and an adapter for the record type before a box can be
 * opened; the registry then owns the box, and callers hold plain references to it. Writes first
 * claim the box for their thread, and bulk writes run in a transaction. Row reads share cached
 * statements under a lock and pass SQLite's bytes to a visitor, which decodes them during the
 * call.
 */
#include "data/services/local_box/LocalBox.h"

#include <QDir>
#include <QFile>
#include <map>

namespace {

struct OpenBox {
    std::unique_ptr<BoxBase> box;
    // Compared in openBoxOf, since box<T>() then downcasts with an unchecked static_cast.
    std::type_index type;
};

struct Registry {
    QString folder;
    // Record type to its type id and its adapter, held as void because one map serves every T;
    // openBox casts it back.
    std::map<std::type_index, std::pair<int, std::shared_ptr<const void>>> adapters;
    std::map<QString, OpenBox> boxes;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// SQLite's side files go with the database: a journal or WAL left behind could be taken for that
// of a new file with the same name.
const QStringList kFileSuffixes{QStringLiteral(".db"), QStringLiteral(".db-journal"),
                                QStringLiteral(".db-wal"), QStringLiteral(".db-shm")};

} // namespace

// --- BoxBase ------------------------------------------------------------------------------------

BoxBase::BoxBase(QString name, std::unique_ptr<SqlCipherDatabase> db)
    : m_name(std::move(name)), m_db(std::move(db))
{
    // An existing table keeps its rows. The primary key is what makes a second put of a key
    // replace the first.
    m_db->exec("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, type_id INTEGER NOT NULL, "
               "value BLOB NOT NULL);");
}

// Members die in reverse order of declaration, so the cached statements are finalized before m_db
// closes their connection. Keep m_db declared above them.
BoxBase::~BoxBase() = default;

QStringList BoxBase::keys() const
{
    QStringList out;
    // SQLite's default collation compares bytes, so "Z" comes before "a".
    auto stmt = m_db->prepare("SELECT key FROM entries ORDER BY key;");
    while (stmt.step())
        out.append(stmt.columnText(0));
    return out;
}

bool BoxBase::containsKey(const QString& key) const
{
    auto stmt = m_db->prepare("SELECT 1 FROM entries WHERE key = ?1;");
    stmt.bind(1, key);
    return stmt.step();
}

int BoxBase::length() const
{
    auto stmt = m_db->prepare("SELECT count(*) FROM entries;");
    // A count gives one row even for an empty table, so the result of the step needs no check.
    stmt.step();
    return int(stmt.columnInt(0));
}

void BoxBase::claimWriter()
{
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id writer{};
    // On failure the exchange loads the current owner into `writer`, so a later write by the same
    // thread passes the second test and another thread's write throws. The strong form matters: a
    // spurious failure would leave `writer` empty and refuse a free box.
    if (m_writer.compare_exchange_strong(writer, me) || writer == me)
        return;
    throw BoxError(QStringLiteral("Box %1 is written by another thread").arg(m_name));
}

void BoxBase::remove(const QString& key)
{
    claimWriter();
    auto stmt = m_db->prepare("DELETE FROM entries WHERE key = ?1;");
    stmt.bind(1, key);
    stmt.step();
}

void BoxBase::clear()
{
    claimWriter();
    m_db->exec("DELETE FROM entries;");
}

void BoxBase::rawRemoveAll(const QStringList& keys)
{
    // Claimed before BEGIN, so a refused thread neither opens nor rolls back a transaction on the
    // shared connection.
    claimWriter();
    m_db->exec("BEGIN IMMEDIATE;");
    try {
        auto stmt = m_db->prepare("DELETE FROM entries WHERE key = ?1;");
        for (const QString& key : keys) {
            stmt.bind(1, key);
            stmt.step();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            stmt.reset();
        }
        m_db->exec("COMMIT;");
    } catch (...) {
        try {
            // The statement went out of scope with the try block. A failing rollback is swallowed
            // so that the caller gets the first error.
            m_db->exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Leaves a cached statement ready for its next use, however the use ended.
class ResetOnExit {
public:
    explicit ResetOnExit(SqlCipherDatabase::Statement& stmt) : m_stmt(stmt) {}
    ~ResetOnExit() { m_stmt.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    SqlCipherDatabase::Statement& m_stmt;
};

} // namespace

bool BoxBase::rawGet(const QString& key, int typeId, RowVisitor visit, void* context) const
{
    const QByteArray utf8 = key.toUtf8();
    // Held through the visitor's call as well. The mutex is not recursive, so a visitor must not
    // read a row of the same box.
    std::lock_guard lock(m_readLock);
    if (!m_getStatement)
        m_getStatement = std::make_unique<SqlCipherDatabase::Statement>(
            m_db->prepare("SELECT type_id, value FROM entries WHERE key = ?1;"));
    SqlCipherDatabase::Statement& stmt = *m_getStatement;
    // Declared after the lock and so destroyed before it: the reset happens while other threads
    // are still kept out, also when the visitor throws.
    ResetOnExit done(stmt);
    stmt.bindTextView(1, utf8);
    if (!stmt.step())
        return false;
    // Checked before the visitor runs, so an adapter is not handed bytes stored under another type
    // id.
    if (stmt.columnInt(0) != typeId)
        throw BoxError(QStringLiteral("Box \"%1\" holds a record of another type").arg(m_name));
    visit(context, utf8, stmt.columnView(1));
    return true;
}

void BoxBase::rawEntries(int typeId, RowVisitor visit, void* context) const
{
    std::lock_guard lock(m_readLock);
    if (!m_entriesStatement)
        m_entriesStatement = std::make_unique<SqlCipherDatabase::Statement>(
            m_db->prepare("SELECT key, type_id, value FROM entries ORDER BY key;"));
    SqlCipherDatabase::Statement& stmt = *m_entriesStatement;
    ResetOnExit done(stmt);
    // A foreign row throws midway, after earlier rows were visited; Box::entries() then loses its
    // partial list with the exception.
    while (stmt.step()) {
        if (stmt.columnInt(1) != typeId)
            throw BoxError(QStringLiteral("Box \"%1\" holds a record of another type").arg(m_name));
        visit(context, stmt.columnView(0), stmt.columnView(2));
    }
}

void BoxBase::rawPutAll(qsizetype count, int typeId, bool clearFirst, RowSource row, void* context)
{
    claimWriter();
    m_db->exec("BEGIN IMMEDIATE;");
    try {
        // Inside the transaction, so a failure in any later row brings the old rows back.
        if (clearFirst)
            m_db->exec("DELETE FROM entries;");
        // SQLite 3.15 has no UPSERT; REPLACE keeps one row per key.
        auto stmt =
            m_db->prepare("INSERT OR REPLACE INTO entries (key, type_id, value) VALUES (?1, ?2, ?3);");
        for (qsizetype i = 0; i < count; ++i) {
            // Each row is stepped before the next is asked for, which lets the source reuse its
            // buffers. With a key given twice, the later entry wins. An exception from the source
            // also rolls everything back.
            const auto [key, bytes] = row(context, i);
            stmt.bindTextView(1, key).bind(2, qint64(typeId)).bindBlobView(3, bytes);
            stmt.step();
            stmt.reset();
        }
        m_db->exec("COMMIT;");
    } catch (...) {
        try {
            m_db->exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
}

// --- BoxStore -----------------------------------------------------------------------------------

void BoxStore::init(const QString& folder)
{
    // Affects paths built from now on; boxes already open stay where they are.
    registry().folder = folder;
}

QString BoxStore::folder()
{
    return registry().folder;
}

QString BoxStore::pathOf(const QString& boxName)
{
    if (registry().folder.isEmpty())
        throw BoxError(QStringLiteral("The box store has no folder yet"));
    return QDir(registry().folder).absoluteFilePath(boxName + QStringLiteral(".db"));
}

void BoxStore::registerAdapterFor(std::type_index type, int typeId, std::shared_ptr<const void> adapter)
{
    // The id is stored with each row and is all that tells record types apart there. The same type
    // may register again and replaces its adapter; open boxes keep the one they hold.
    for (const auto& [otherType, entry] : registry().adapters)
        if (entry.first == typeId && otherType != type)
            throw BoxError(QStringLiteral("Type id %1 already belongs to another record type").arg(typeId));
    registry().adapters[type] = {typeId, std::move(adapter)};
}

std::shared_ptr<const void> BoxStore::adapterFor(std::type_index type)
{
    const auto it = registry().adapters.find(type);
    if (it == registry().adapters.end())
        throw BoxError(QStringLiteral("No adapter is registered for this record type"));
    return it->second.second;
}

std::unique_ptr<SqlCipherDatabase> BoxStore::openDatabase(const QString& name, const QByteArray& key)
{
    // Refused before the file is touched, so one box does not get two connections with separate
    // writer claims.
    if (isOpen(name))
        throw BoxError(QStringLiteral("Box \"%1\" is already open").arg(name));
    return SqlCipherDatabase::open(pathOf(name), key);
}

void BoxStore::keepOpen(std::unique_ptr<BoxBase> box, std::type_index type)
{
    // Taken before the box is moved away. The move transfers only the pointer, so the reference
    // openBox returns stays valid until the box is closed.
    const QString name = box->name();
    registry().boxes.insert_or_assign(name, OpenBox{std::move(box), type});
}

BoxBase& BoxStore::openBoxOf(const QString& name, std::type_index type)
{
    const auto it = registry().boxes.find(name);
    if (it == registry().boxes.end())
        throw BoxError(QStringLiteral("No box named \"%1\" is open").arg(name));
    if (it->second.type != type)
        throw BoxError(QStringLiteral("Box \"%1\" holds another record type").arg(name));
    return *it->second.box;
}

bool BoxStore::isOpen(const QString& name)
{
    return registry().boxes.count(name) > 0;
}

void BoxStore::closeBox(const QString& name)
{
    // Destroys the box, so references to it dangle. A name that is not open is ignored.
    registry().boxes.erase(name);
}

void BoxStore::closeAll()
{
    registry().boxes.clear();
}

void BoxStore::deleteBoxFromDisk(const QString& name)
{
    // Closed first: an open database file cannot be removed on Windows. The box therefore ends up
    // closed even when the deletion throws.
    closeBox(name);
    QString stem = pathOf(name);
    // "bulk.db" becomes "bulk", to which each suffix is added in turn; missing files are skipped.
    stem.chop(3); // ".db"
    for (const QString& suffix : kFileSuffixes) {
        QFile file(stem + suffix);
        if (file.exists() && !file.remove())
            throw BoxError(
                QStringLiteral("Box \"%1\" could not be deleted: %2").arg(name, file.errorString()));
    }
}
