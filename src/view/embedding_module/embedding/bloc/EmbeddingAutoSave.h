#pragma once

// The embedding screen's idle auto-save: a 1-second tick that saves the open cassette's edited
// form once the user has been idle for the stored interval. Each screen owns its own, so closing
// a screen stops only its timer.

#include "view/embedding_module/embedding/bloc/EmbeddingService.h"

#include <QObject>
#include <QTimer>
#include <optional>

class EmbeddingAutoSave : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 15;
    static constexpr int kTickMs = 1000;

    EmbeddingAutoSave(EmbeddingService& service, EmbeddingScreenContext context, QObject* parent = nullptr);

    // Reads the stored interval: nothing stored, no auto-save; otherwise the tick starts.
    QCoro::Task<> start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

    // One tick (the timer's; tests call it with their own clock).
    QCoro::Task<> tick();

    // The interval in seconds of a stored text: 15 when it is absent or not a number.
    static int intervalSeconds(const std::optional<QString>& text);

private:
    EmbeddingService& m_service;
    EmbeddingScreenContext m_context;
    QTimer m_timer;
    bool m_armed = false;
    bool m_saving = false;
    // Moved by a dialog over the screen and by a save, never the user's own activity stamp.
    qint64 m_baseline = 0;
};
