#pragma once

// The floating audio overlay: recorder controls while a note is recorded, the player once it is
// stopped or when a saved note is played. A child of the application window (a separate window
// would render opaque without a compositor), above the routes, draggable within the window.

#include <QFrame>
#include <QPointer>

class QLabel;
class QSlider;
class QToolButton;
class QWidget;

class AudioRecorderOverlay : public QFrame {
    Q_OBJECT
public:
    // Installs the shared state's overlay hooks: the overlay is inserted into the application
    // window that holds `anchor`, and closes when `anchor` goes.
    static void install(QWidget* anchor);
    // The one overlay on screen, or null.
    static AudioRecorderOverlay* current();

    AudioRecorderOverlay(QWidget* host, QWidget* window);
    ~AudioRecorderOverlay() override;

    // Renders from the shared state; the service and the operations call it through the key.
    void render();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRecorderMode();
    void setUpPlayer();
    void tearDownPlayer();
    void renderPlayer();
    QToolButton* roundButton(const QString& name, int size, QWidget* parent);

    QPointer<QWidget> m_window;
    QPoint m_position;
    QPoint m_dragStart;
    QWidget* m_recorder = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_toggle = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_player = nullptr;
    QToolButton* m_playerClose = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_positionText = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_durationText = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_forward = nullptr;
    QWidget* m_recordingActions = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_delete = nullptr;
    bool m_playerSetUp = false;
    qint64 m_duration = 0;
    QList<QMetaObject::Connection> m_playerConnections;
};
