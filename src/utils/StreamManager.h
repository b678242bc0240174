#pragma once

// The process-wide channel that tells the fragment counter's dimension fields to highlight their
// empty values (true) or to stop (false). It keeps no value: a listener hears only what is sent
// after it connected.

#include <QObject>

class StreamManager : public QObject {
    Q_OBJECT
public:
    static StreamManager& instance()
    {
        static StreamManager manager;
        return manager;
    }
    void updateValue(bool highlight) { emit valueChanged(highlight); }

signals:
    void valueChanged(bool highlight);

private:
    StreamManager() = default;
};
