/*
 * Runs posted jobs in order on one thread: post() queues and wakes, loop() takes one job at a
 * time, and the destructor lets the queue run dry before it joins.
 */
#include "data/services/local_box/bulk_scan/BulkBoxWorker.h"

// m_thread is the last member, so the mutex, queue and flags exist before loop() uses them.
BulkBoxWorker::BulkBoxWorker() : m_thread([this] { loop(); })
{
}

BulkBoxWorker::~BulkBoxWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BulkBoxWorker::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void BulkBoxWorker::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void BulkBoxWorker::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                m_idle.notify_all();
                return; // stopping, nothing left
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set under the same lock as the removal, so waitForIdle() never sees an empty queue
            // while a job is still in hand.
            m_busy = true;
        }
        // A job reports its own failures; nothing may end the thread.
        try {
            job();
        } catch (...) {
        }
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }
}

#include "moc_BulkBoxWorker.cpp"
