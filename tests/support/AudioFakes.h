/*
 * Replaces the recorder, the permission prompt and the player with objects that a test steers
 * through public fields and then inspects. Flags such as failStart, answer and refuse have to be
 * set before the code under test makes its call; the lists and counters show afterwards what it
 * did. Nothing runs in the background, so playing stays true until pause or stop is called.
 */
#pragma once

// Stand-ins for the microphone, its permission and the audio player: no audio device exists on a
// test machine.

#include "data/services/audio_recorder_services/AudioPlayback.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"

#include <QFile>
#include <QStringList>

namespace test {

class FakeRecorder final : public AudioRecorderDevice {
public:
    bool permission = true;
    bool input = true;
    bool failStart = false;
    QStringList calls;
    QString path;
    RecordingSettings settings;

    bool hasPermission() override { return permission; }
    bool hasAudioInput() override { return input; }
    void start(const RecordingSettings& s, const QString& p) override
    {
        // Logged before the failure check, so a refused start still shows in calls while path,
        // settings and the disk stay untouched.
        calls << QStringLiteral("start");
        if (failStart)
            throw std::runtime_error("refused");
        settings = s;
        path = p;
        QFile f(p); // a real file, so deletions can be seen
        if (f.open(QIODevice::WriteOnly))
            f.write("RIFF");
    }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    std::optional<QString> stop() override
    {
        calls << QStringLiteral("stop");
        // The path is not cleared: a second stop returns the same file, and a stop without any
        // start returns an empty string, not nullopt.
        return path;
    }
};

class FakePermission final : public MicrophonePermissionService {
public:
    MicrophonePermission answer = MicrophonePermission::granted;
    int settingsOpened = 0;
    MicrophonePermission request() override { return answer; }
    void openAppSettings() override { ++settingsOpened; }
};

class FakePlayer final : public AudioPlaybackDevice {
public:
    bool refuse = false;
    bool playing = false;
    QStringList played;
    QList<qint64> seeks;
    int stops = 0;

    bool play(const QString& path) override
    {
        // A refused play emits no signal and leaves played unchanged.
        if (refuse)
            return false;
        played << path;
        playing = true;
        emit playingChanged();
        return true;
    }
    void pause() override
    {
        playing = false;
        emit playingChanged();
    }
    void stop() override
    {
        ++stops;
        playing = false;
        emit playingChanged();
    }
    void seek(qint64 ms) override { seeks << ms; }
    bool isPlaying() const override { return playing; }
};

} // namespace test
