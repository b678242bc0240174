// The floor of start-up and memory: a bare window of the application's size with the same
// application set-up, reporting its first frame the way the application does.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("ready first-frame\nready login\n");
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    FirstPaint report;
    window.installEventFilter(&report);
    window.resize(1280, 800);
    window.setWindowTitle(QStringLiteral("Quorvex+"));
    window.show();
    return app.exec();
}
