#pragma once

// What a write to the back end came to. A write whose request went out and got no usable reply
// (a time-out, a cut reply, a connection closed after the body, a success whose content cannot be
// read) is not a failure: the server may have stored it. Its caller keeps the user's work, says
// so, and reads what is stored before it creates anything again.

#include "data/models/JsonRead.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Written {

inline const QString kNotConfirmed =
    QStringLiteral("The server did not confirm the save. Check before trying again.");

} // namespace Written

// The value a write gave back when it was stored; none when it failed or went unconfirmed.
template <class T> struct WriteResult {
    std::optional<T> value;
    bool unknown = false; // sent, no usable reply: the server may have stored it

    static WriteResult stored(T v) { return {std::move(v), false}; }
    static WriteResult failed() { return {}; }
    static WriteResult unconfirmed() { return {std::nullopt, true}; }
    bool operator==(const WriteResult&) const = default;
};

namespace Written {

// A post whose success is the envelope's status: stored, refused or unanswered (failed), or
// unconfirmed when it went out without a usable reply.
inline WriteResult<bool> ofPost(const ApiServices::PostOutcome& outcome)
{
    if (outcome.unknown())
        return WriteResult<bool>::unconfirmed();
    return outcome.reply && outcome.reply->isSuccess() ? WriteResult<bool>::stored(true)
                                                       : WriteResult<bool>::failed();
}

// A write the server answered "success" for, its value read from the reply by `read`. When that
// throws JsonReadError the server still took the write: unconfirmed, logged under `logPrefix`.
template <class Read> WriteResult<std::invoke_result_t<Read>> ofSuccess(const QString& logPrefix, Read read)
{
    using Result = WriteResult<std::invoke_result_t<Read>>;
    try {
        return Result::stored(read());
    } catch (const JsonReadError&) {
        Console::line(logPrefix, Console::describe(std::current_exception()));
    }
    return Result::unconfirmed();
}

} // namespace Written
