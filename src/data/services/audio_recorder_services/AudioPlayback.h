#pragma once

// The one platform audio player of the overlay. The widget layer installs the Qt Multimedia one;
// tests install a fake. Reports arrive as signals on the user-interface thread.

#include <QObject>
#include <QString>

class AudioPlaybackDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Gives the player a local file and starts it; false when the player refuses the file.
    virtual bool play(const QString& path) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual bool isPlaying() const = 0;

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void finished();
    // Started, paused or stopped: the play/pause icon follows.
    void playingChanged();
};

namespace AudioPlayback {
// The installed player; without one, a player that refuses every file.
AudioPlaybackDevice& device();
void setDevice(AudioPlaybackDevice* device); // nullptr restores the refusing one
} // namespace AudioPlayback
