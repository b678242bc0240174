#pragma once

// A small owner of one SQLCipher database handle and its prepared statements. Every failure
// throws BoxError with SQLite's message.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class SqlCipherDatabase {
public:
    class Statement {
    public:
        Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
        Statement(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        Statement& operator=(Statement&&) = delete;
        ~Statement();

        Statement& bind(int index, const QString& text);
        Statement& bind(int index, const QByteArray& blob);
        Statement& bind(int index, qint64 value);
        // Binds without a copy: the bytes must stay alive until reset().
        Statement& bindTextView(int index, QByteArrayView utf8);
        Statement& bindBlobView(int index, QByteArrayView blob);
        // True while a row is available; false when done.
        bool step();
        void reset();
        QString columnText(int column) const;
        QByteArray columnBlob(int column) const;
        qint64 columnInt(int column) const;
        // SQLite's own bytes of the column, valid until the next step() or reset().
        QByteArrayView columnView(int column) const;

    private:
        sqlite3* m_db;
        sqlite3_stmt* m_stmt;
    };

    // Opens (or creates) the file keyed with the raw 32-byte key. Throws when SQLCipher is not the
    // library underneath, or when the key does not open an existing file.
    static std::unique_ptr<SqlCipherDatabase> open(const QString& path, const QByteArray& key);
    ~SqlCipherDatabase();
    SqlCipherDatabase(const SqlCipherDatabase&) = delete;
    SqlCipherDatabase& operator=(const SqlCipherDatabase&) = delete;

    void exec(const char* sql);
    Statement prepare(const char* sql);
    QString path() const { return m_path; }

private:
    SqlCipherDatabase(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}
    [[noreturn]] void fail(const char* what) const;

    sqlite3* m_db;
    QString m_path;
};
