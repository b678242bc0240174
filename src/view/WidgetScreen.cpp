#include "view/WidgetScreen.h"

#include "utils/Async.h"
#include "view/MainWindow.h"
#include "view/Navigator.h"
#include "view/Theme.h"

#include <QAudioOutput>
#include <QCoroSignal>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSnackBarSeconds = 4;

// A full-window layer that swallows input while a request runs.
class LoaderOverlay : public QWidget {
public:
    explicit LoaderOverlay(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loadingOverlay"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#loadingOverlay { background: transparent; }"));
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        bar->setFixedWidth(200);
        bar->setTextVisible(false);
        layout->addWidget(bar, 0, Qt::AlignCenter);
        setGeometry(parent->rect());
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent*) override {} // back and Escape are refused while loading
};

} // namespace

WidgetScreen::WidgetScreen(MainWindow& window) : m_window(window)
{
}

WidgetScreen::~WidgetScreen() = default;

int WidgetScreen::snackBarWidth(const QString& message, int windowWidth)
{
    const int w = 10 * int(message.size());
    if (w <= 350)
        return 350;
    return std::min(w, windowWidth * 3 / 4);
}

void WidgetScreen::showSnackBar(const SnackBarRequest& request)
{
    detach(showSnackBarAndWait(request), QStringLiteral("Snack bar error: "));
}

QCoro::Task<SnackBarClosedReason> WidgetScreen::showSnackBarAndWait(SnackBarRequest request)
{
    if (m_snackBar)
        m_snackBar->deleteLater();

    auto* bar = new QFrame(&m_window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setStyleSheet(
        QStringLiteral("#snackBar { background: %1; border-radius: 4px; } QLabel { color: white; }")
            .arg(Theme::brandBlue.name()));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    auto* label = new QLabel(request.message, bar);
    label->setObjectName(QStringLiteral("snackBarMessage"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    QPushButton* button = nullptr;
    if (request.isButton) {
        button = new QPushButton(request.buttonName, bar);
        button->setObjectName(QStringLiteral("snackBarButton"));
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("snackBarProgress"));
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    progress->setRange(0, kSnackBarSeconds * 1000);
    progress->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background: %1; }")
            .arg(request.linearProgressIndicatorColor.value_or(Theme::progressGreen.name())));
    layout->addWidget(progress);

    const int width = snackBarWidth(request.message, m_window.width());
    bar->setFixedWidth(width);
    bar->adjustSize();
    bar->move((m_window.width() - width) / 2, m_window.height() - bar->height() - 24);
    bar->show();
    bar->raise();
    m_snackBar = bar;

    auto* ticker = new QTimer(bar);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(bar, &QObject::destroyed, [elapsed] { delete elapsed; });
    QObject::connect(ticker, &QTimer::timeout, bar, [progress, elapsed] {
        progress->setValue(int(std::min<qint64>(elapsed->elapsed(), kSnackBarSeconds * 1000)));
    });
    ticker->start(50);

    auto reason = std::make_shared<SnackBarClosedReason>(SnackBarClosedReason::remove);
    QTimer::singleShot(kSnackBarSeconds * 1000, bar, [bar, reason] {
        *reason = SnackBarClosedReason::timeout;
        bar->deleteLater();
    });
    if (button)
        QObject::connect(button, &QPushButton::clicked, bar, [bar, reason] {
            *reason = SnackBarClosedReason::hide;
            bar->deleteLater();
        });
    co_await qCoro(bar, &QObject::destroyed);
    co_return *reason;
}

QCoro::Task<PopupAnswer> WidgetScreen::showPopup(PopupRequest request)
{
    auto* dialog = new QDialog(&m_window);
    dialog->setObjectName(QStringLiteral("commonPopup"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    auto* message = new QLabel(request.message, dialog);
    message->setObjectName(QStringLiteral("popupMessage"));
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const PopupButton& action : request.actions) {
        auto* b = new QPushButton(action.label, dialog);
        b->setObjectName(QStringLiteral("popupButton_") + action.value);
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, chosen, value = action.value] {
            *chosen = value;
            dialog->accept();
        });
        buttons->addWidget(b);
        if (action.autofocus)
            b->setFocus();
    }
    layout->addLayout(buttons);
    ++m_openPopups;
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    --m_openPopups;
    dialog->deleteLater();
    co_return PopupAnswer{*chosen, {}};
}

void WidgetScreen::showLoader()
{
    auto* overlay = new LoaderOverlay(&m_window);
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    m_loaders.append(overlay);
}

void WidgetScreen::closeLoader()
{
    while (!m_loaders.isEmpty()) {
        QPointer<QWidget> top = m_loaders.takeLast();
        if (top) {
            top->deleteLater();
            top->hide();
            return;
        }
    }
}

bool WidgetScreen::isLoaderVisible() const
{
    for (const auto& overlay : m_loaders)
        if (overlay && overlay->isVisible())
            return true;
    return false;
}

void WidgetScreen::showLinearIndicator(const QString& message)
{
    closeLinearIndicator();
    auto* dialog = new QDialog(&m_window);
    dialog->setObjectName(QStringLiteral("linearIndicator"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(message, dialog));
    auto* bar = new QProgressBar(dialog);
    bar->setRange(0, 0);
    layout->addWidget(bar);
    dialog->open();
    m_linearIndicator = dialog;
}

void WidgetScreen::closeLinearIndicator()
{
    if (m_linearIndicator)
        m_linearIndicator->deleteLater();
    m_linearIndicator = nullptr;
}

void WidgetScreen::playSound(const QString& path)
{
    // One player per sound, so sounds in quick succession overlap instead of cutting each other off.
    auto* player = new QMediaPlayer(&m_window);
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [player](QMediaPlayer::MediaStatus s) {
                         if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                             player->deleteLater();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
    player->setSource(QUrl(QStringLiteral("qrc:/") + path));
    player->play();
}

void WidgetScreen::navigate(const RouteRequest& request)
{
    Navigator& nav = m_window.navigator();
    switch (request.mode) {
    case RouteRequest::Mode::push:
        nav.push(request.route, request.args);
        break;
    case RouteRequest::Mode::replace:
        nav.replace(request.route, request.args);
        break;
    case RouteRequest::Mode::replaceAll:
        nav.replaceAll(request.route, request.args);
        break;
    case RouteRequest::Mode::pop:
        nav.pop();
        break;
    }
}

QString WidgetScreen::currentRoute() const
{
    return m_window.navigator().currentRoute();
}
