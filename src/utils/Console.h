#pragma once

#include <QString>
#include <exception>

// The application's only log sink: one console line made of a prefix naming the failed
// operation and a short error text. Never pass tokens, headers, reply bodies or personal data.
namespace Console {
void line(const QString& prefix, const QString& error = QString());
QString describe(std::exception_ptr error);
} // namespace Console
