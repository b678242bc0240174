#pragma once

#include <QtGlobal>

// Some server records have no value equality: two of them are the same only when they are one
// object. Each built record takes a fresh identity; plain copies share it (as references to one
// object would), while a copyWith gives a new record and so a new identity.
class RecordIdentity {
public:
    RecordIdentity() : m_id(next()) {}
    bool operator==(const RecordIdentity&) const = default;

private:
    static quint64 next();
    quint64 m_id;
};
