#pragma once

// An encrypted key-value box of typed records. Boxes live in one folder as SQLCipher files;
// records go in and out through the adapter registered for their type. Keys are texts and the
// box hands them out sorted. Calls are synchronous and throw BoxError on failure.

#include "data/services/local_box/BoxBinary.h"
#include "data/services/local_box/BoxError.h"
#include "data/services/local_box/SqlCipherDatabase.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <typeindex>
#include <utility>

template <class T> class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    virtual int typeId() const = 0;
    virtual T read(BoxReader& reader) const = 0;
    virtual void write(BoxWriter& writer, const T& record) const = 0;
};

// What every box has, whatever it holds: its name and its open database.
//
// One thread writes a box: its first write claims it, and a write (put, remove, clear) from any
// other thread is refused with BoxError instead of mixing two threads' transactions on one
// connection. Reads may come from any thread. The thread that opened and emptied a box hands it
// on with releaseWriter() when another thread writes it from then on.
class BoxBase {
public:
    BoxBase(QString name, std::unique_ptr<SqlCipherDatabase> db);
    virtual ~BoxBase();
    QString name() const { return m_name; }

    QStringList keys() const;
    bool containsKey(const QString& key) const;
    int length() const;
    void remove(const QString& key);
    void clear();
    // The next write claims the box again, from whatever thread. Only while no write runs.
    void releaseWriter() { m_writer.store(std::thread::id{}); }

protected:
    // Called with one row's key (UTF-8) and stored bytes, both valid only during the call.
    using RowVisitor = void (*)(void* context, QByteArrayView key, QByteArrayView value);

    // Hands the key's row to `visit`; false when the key is absent.
    template <class F> bool visitRow(const QString& key, int typeId, F& visit) const
    {
        return rawGet(key, typeId, &visitor<F>, &visit);
    }
    // Hands every row to `visit`, in key order.
    template <class F> void visitRows(int typeId, F& visit) const { rawEntries(typeId, &visitor<F>, &visit); }

    // One row to write: its key (UTF-8) and stored bytes.
    using Row = std::pair<QByteArrayView, QByteArrayView>;
    // Writes `count` rows, the i-th from `row(i)` whose bytes need only last until the next call.
    // All or nothing; with `clearFirst` the box is emptied in the same transaction.
    template <class F> void writeAll(qsizetype count, int typeId, bool clearFirst, F& row)
    {
        rawPutAll(count, typeId, clearFirst, &source<F>, &row);
    }
    // Removes the keys in one transaction.
    void rawRemoveAll(const QStringList& keys);

private:
    template <class F> static void visitor(void* context, QByteArrayView key, QByteArrayView value)
    {
        (*static_cast<F*>(context))(key, value);
    }
    using RowSource = Row (*)(void* context, qsizetype index);
    template <class F> static Row source(void* context, qsizetype index)
    {
        return (*static_cast<F*>(context))(index);
    }
    void rawPutAll(qsizetype count, int typeId, bool clearFirst, RowSource row, void* context);
    bool rawGet(const QString& key, int typeId, RowVisitor visit, void* context) const;
    void rawEntries(int typeId, RowVisitor visit, void* context) const;

    // Throws unless the calling thread is the box's writer (claimed by the first write).
    void claimWriter();

    QString m_name;
    std::unique_ptr<SqlCipherDatabase> m_db;
    std::atomic<std::thread::id> m_writer{};
    // The reads prepared once, not per call; the lock keeps two threads off one statement.
    mutable std::mutex m_readLock;
    mutable std::unique_ptr<SqlCipherDatabase::Statement> m_getStatement;
    mutable std::unique_ptr<SqlCipherDatabase::Statement> m_entriesStatement;
};

template <class T> class Box : public BoxBase {
public:
    Box(QString name, std::unique_ptr<SqlCipherDatabase> db, std::shared_ptr<const TypeAdapter<T>> adapter)
        : BoxBase(std::move(name), std::move(db)), m_adapter(std::move(adapter))
    {
    }

    std::optional<T> get(const QString& key) const
    {
        std::optional<T> out;
        auto decode = [this, &out](QByteArrayView, QByteArrayView value) {
            BoxReader reader(value);
            out = m_adapter->read(reader);
        };
        visitRow(key, m_adapter->typeId(), decode);
        return out;
    }

    void put(const QString& key, const T& record) { putAll({{key, record}}); }

    // All or nothing.
    void putAll(const QList<std::pair<QString, T>>& entries) { writeRows(entries, false); }

    // Empties the box and puts the entries, in one transaction.
    void replaceAll(const QList<std::pair<QString, T>>& entries) { writeRows(entries, true); }
    void removeAll(const QStringList& keys) { rawRemoveAll(keys); }

    // Entries in key order.
    QList<std::pair<QString, T>> entries() const
    {
        QList<std::pair<QString, T>> out;
        // Decoded from SQLite's own bytes as the rows come: no copy of the box in between.
        auto decode = [this, &out](QByteArrayView key, QByteArrayView value) {
            BoxReader reader(value);
            out.emplaceBack(QString::fromUtf8(key), m_adapter->read(reader));
        };
        visitRows(m_adapter->typeId(), decode);
        return out;
    }

    QList<T> values() const
    {
        QList<T> out;
        auto all = entries();
        out.reserve(all.size());
        for (auto& entry : all)
            out.append(std::move(entry.second));
        return out;
    }

private:
    // Each record is encoded as its row is written, into one buffer reused for all of them.
    void writeRows(const QList<std::pair<QString, T>>& entries, bool clearFirst)
    {
        BoxWriter writer;
        QByteArray key;
        auto row = [&](qsizetype index) -> Row {
            const auto& [text, record] = entries.at(index);
            writer.clear();
            m_adapter->write(writer, record);
            key = text.toUtf8();
            return {key, writer.bytes()};
        };
        writeAll(entries.size(), m_adapter->typeId(), clearFirst, row);
    }

    std::shared_ptr<const TypeAdapter<T>> m_adapter;
};

// The store: one folder, the adapters by record type and the boxes open in this process.
class BoxStore {
public:
    static void init(const QString& folder);
    static QString folder();
    static QString pathOf(const QString& boxName);

    // One adapter per record type; a type id taken by another type is refused.
    template <class T> static void registerAdapter(std::shared_ptr<const TypeAdapter<T>> adapter)
    {
        registerAdapterFor(std::type_index(typeid(T)), adapter->typeId(), adapter);
    }

    template <class T> static Box<T>& openBox(const QString& name, const QByteArray& key)
    {
        auto adapter = std::static_pointer_cast<const TypeAdapter<T>>(adapterFor(std::type_index(typeid(T))));
        auto box = std::make_unique<Box<T>>(name, openDatabase(name, key), std::move(adapter));
        Box<T>& ref = *box;
        keepOpen(std::move(box), std::type_index(typeid(T)));
        return ref;
    }

    template <class T> static Box<T>& box(const QString& name)
    {
        return static_cast<Box<T>&>(openBoxOf(name, std::type_index(typeid(T))));
    }

    static bool isOpen(const QString& name);
    static void closeBox(const QString& name);
    static void closeAll();
    // Closes the box when open and removes its files; throws when a file stays.
    static void deleteBoxFromDisk(const QString& name);

private:
    static void registerAdapterFor(std::type_index type, int typeId, std::shared_ptr<const void> adapter);
    static std::shared_ptr<const void> adapterFor(std::type_index type);
    static std::unique_ptr<SqlCipherDatabase> openDatabase(const QString& name, const QByteArray& key);
    static void keepOpen(std::unique_ptr<BoxBase> box, std::type_index type);
    static BoxBase& openBoxOf(const QString& name, std::type_index type);
};
