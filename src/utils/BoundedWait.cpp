#include "utils/BoundedWait.h"

#include "utils/Console.h"

#include <QCoroSignal>
#include <QObject>
#include <chrono>
#include <memory>

namespace {

class Completion : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    void finish()
    {
        finished = true;
        emit done();
    }
signals:
    void done();
};

} // namespace

namespace Utils {

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, int limitMs, QString prefix)
{
    auto completion = std::make_shared<Completion>();
    [](QCoro::Task<> task, std::shared_ptr<Completion> completion, QString prefix) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            Console::line(prefix, Console::describe(std::current_exception()));
        }
        completion->finish();
    }(std::move(task), completion, std::move(prefix));
    if (!completion->finished)
        co_await qCoro(completion.get(), &Completion::done, std::chrono::milliseconds(limitMs));
    co_return completion->finished;
}

} // namespace Utils

#include "BoundedWait.moc"
