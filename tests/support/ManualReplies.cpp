#include "ManualReplies.h"

#include "utils/NextEmission.h"

#include <stdexcept>

namespace test {

QCoro::Task<QVariantList> ManualReplies::fetch(QString text)
{
    const int id = int(calls.size());
    calls.append(text);
    // The wait is on the shared state, never on this object: a resumption queued on an object
    // that is destroyed meanwhile would be dropped and the call would wait for ever.
    const std::shared_ptr<ManualRepliesState> state = m_state;
    if (answerAtOnce) {
        ++state->done;
        co_return immediate;
    }
    while (!state->answers.contains(id) && !state->failures.contains(id)) {
        auto released = nextEmission(state.get(), &ManualRepliesState::released);
        co_await released;
    }
    ++state->done;
    if (state->failures.contains(id))
        throw std::runtime_error(state->failures.value(id).toStdString());
    co_return state->answers.value(id);
}

ManualReplies::~ManualReplies()
{
    // Calls still waiting end with a failure rather than waiting on a gone object.
    for (int id = 0; id < calls.size(); ++id)
        if (!m_state->answers.contains(id) && !m_state->failures.contains(id))
            fail(id, QStringLiteral("source gone"));
}

void ManualReplies::answer(int call, QVariantList items)
{
    m_state->answers.insert(call, std::move(items));
    emit m_state->released(call);
    emit released(call);
}

void ManualReplies::fail(int call, const QString& message)
{
    m_state->failures.insert(call, message);
    emit m_state->released(call);
    emit released(call);
}

} // namespace test

#include "moc_ManualReplies.cpp"
