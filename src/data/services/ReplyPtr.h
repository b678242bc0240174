#pragma once

#include <QNetworkReply>
#include <memory>

// Owns a network reply and deletes it later. Coroutines resume inside the reply's finished
// signal; deleting it there leaves its queued events (a transfer time-out's among them) to reach
// freed memory.
struct LaterDeleter {
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;
