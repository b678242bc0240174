#pragma once

#include <QString>
#include <stdexcept>

// A failure of the local box store: opening, keying, reading or writing a box.
class BoxError : public std::runtime_error {
public:
    explicit BoxError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
