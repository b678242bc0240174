#include "ManualReplies.h"

#include <QCoroSignal>
#include <stdexcept>

namespace test {

QCoro::Task<QVariantList> ManualReplies::fetch(QString text)
{
    const int id = int(calls.size());
    calls.append(text);
    if (answerAtOnce) {
        ++m_done;
        co_return immediate;
    }
    while (!m_answers.contains(id) && !m_failures.contains(id))
        co_await qCoro(this, &ManualReplies::released);
    ++m_done;
    if (m_failures.contains(id))
        throw std::runtime_error(m_failures.value(id).toStdString());
    co_return m_answers.value(id);
}

ManualReplies::~ManualReplies()
{
    // Calls still waiting end with a failure rather than waiting on a gone object.
    for (int id = 0; id < calls.size(); ++id)
        if (!m_answers.contains(id) && !m_failures.contains(id))
            fail(id, QStringLiteral("source gone"));
}

void ManualReplies::answer(int call, QVariantList items)
{
    m_answers.insert(call, std::move(items));
    emit released(call);
}

void ManualReplies::fail(int call, const QString& message)
{
    m_failures.insert(call, message);
    emit released(call);
}

} // namespace test
