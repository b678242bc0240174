#pragma once

// Box work off the user-interface thread: one thread of its own runs the jobs one after the
// other, in the order they were posted. Results come back to the posting thread through the
// completion object a job is given.

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BulkBoxWorker {
public:
    using Job = std::function<void()>;

    BulkBoxWorker();
    // Runs what is queued, then ends the thread.
    ~BulkBoxWorker();
    BulkBoxWorker(const BulkBoxWorker&) = delete;
    BulkBoxWorker& operator=(const BulkBoxWorker&) = delete;

    void post(Job job);
    // Blocks until every job posted so far has run (tests, and the source going away).
    void waitForIdle();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Signals, on the thread it lives in, that a job posted to the worker has finished.
class BulkBoxCompletion : public QObject {
    Q_OBJECT
signals:
    void finished();
};
