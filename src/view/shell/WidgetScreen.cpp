#include "view/shell/WidgetScreen.h"

#include "utils/AfterPaint.h"
#include "utils/Async.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/HeapTrim.h"
#include "utils/widgets/LoadingOverlay.h"
#include "utils/widgets/NoInternetSheet.h"
#include "utils/widgets/SessionCountdownDialog.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/CustomSnackBar.h"
#include "view/widgets/media/MediaLibrary.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kSnackBarSeconds = 4;
constexpr int kShadowReach = 24; // how far the shadow reaches beyond the bar: blur 16, offset 4
int g_snackBarDisplayMs = kSnackBarSeconds * 1000;

// The bar itself: brand blue, rounded. Its shadow is drawn from one made the same way.
QFrame* snackBarFrame(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("#snackBar { background: %1; border-radius: 4px; }").arg(Theme::brandBlue.name()));
    return bar;
}

// The snack bar's shadow, drawn once for its size and kept behind it. A shadow effect on the bar
// itself blurred the whole bar again for every step of its countdown line, 60 times a second,
// while the user went on scanning.
class SnackBarShadow final : public QWidget {
public:
    static constexpr int kBlur = 16;
    static constexpr int kDrop = 4;

    explicit SnackBarShadow(QWidget* bar) : QWidget(bar->parentWidget()), m_bar(bar)
    {
        setObjectName(QStringLiteral("snackBarShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->installEventFilter(this);
        connect(bar, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        follow();
        // A bar mostly has the size of the one before it (short messages take the least
        // width): it starts from the last shadow drawn (about 150 KB, kept), so scans a while
        // apart blur it once, not once per scan.
        m_image = s_last;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            setVisible(m_bar->isVisible());
            stackUnder(m_bar);
            break;
        default:
            break;
        }
        return false;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_bar)
            return;
        if (m_image.size() != size() * devicePixelRatioF() ||
            m_image.devicePixelRatio() != devicePixelRatioF()) {
            m_image = render(m_bar->size(), devicePixelRatioF());
            s_last = m_image;
        }
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(QPoint(0, 0), m_image);
    }

private:
    void follow()
    {
        setGeometry(m_bar->geometry().adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach));
    }

    // The shadow alone, as Qt's shadow effect draws it for the bar: the bar's background drawn
    // through the effect, less the background itself (which the bar then draws over it).
    static QImage render(QSize bar, qreal ratio)
    {
        // The effect draws beyond its widget: the bar sits in a clear holder that leaves room.
        QWidget holder;
        holder.resize(bar + QSize(2 * kShadowReach, 2 * kShadowReach));
        QFrame* frame = snackBarFrame(&holder);
        frame->setGeometry(QRect(QPoint(kShadowReach, kShadowReach), bar));
        auto draw = [&](bool withShadow) {
            QImage image(holder.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            auto* shadow = new QGraphicsDropShadowEffect;
            shadow->setBlurRadius(kBlur);
            shadow->setOffset(0, kDrop);
            shadow->setColor(QColor(0, 0, 0, 90));
            shadow->setEnabled(withShadow);
            frame->setGraphicsEffect(shadow);
            holder.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QImage both = draw(true);
        const QImage bare = draw(false);
        // Where the background covers a share c of a pixel, both = c * background + (1 - c) * shadow.
        for (int y = 0; y < both.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(both.scanLine(y));
            const auto* under = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
            for (int x = 0; x < both.width(); ++x) {
                const int c = qAlpha(under[x]);
                if (c == 0)
                    continue;
                if (c == 255) {
                    out[x] = 0;
                    continue;
                }
                auto part = [&](int a, int b) { return std::clamp((a - b) * 255 / (255 - c), 0, 255); };
                const int alpha = part(qAlpha(out[x]), c);
                out[x] = qRgba(std::min(part(qRed(out[x]), qRed(under[x])), alpha),
                               std::min(part(qGreen(out[x]), qGreen(under[x])), alpha),
                               std::min(part(qBlue(out[x]), qBlue(under[x])), alpha), alpha);
            }
        }
        return both;
    }

    QPointer<QWidget> m_bar;
    QImage m_image;
    static inline QImage s_last;
};

// Tells the waiting caller that a snack bar went away; lives in the caller's coroutine frame,
// since a signal of the bar itself cannot be awaited across its destruction.
class SnackBarEnd : public QObject {
    Q_OBJECT
public:
    void finish() { emit ended(); }
signals:
    void ended();
};

// Tells the caller of showPopup() that its popup answered or went away; emits once.
class PopupEnd : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    void finish()
    {
        if (finished)
            return;
        finished = true;
        emit ended();
    }
signals:
    void ended();
};

// Counts what the user does with mouse and keyboard (a scanner types as a keyboard does). A press
// passed on to the parents of a widget that ignored it is still one press.
class InputWatch final : public QObject {
public:
    InputWatch(quint64& count, std::function<void(QWidget*)> onPress, QObject* parent)
        : QObject(parent), m_count(count), m_onPress(std::move(onPress))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            if (event != m_lastPress)
                ++m_count;
            // Told once per press, for the widget it reached first: one the widget ignored goes on
            // to its parents.
            if (!m_pressOpen)
                m_onPress(pressedWidget(watched, event));
            m_pressOpen = true;
            m_lastPress = event;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            m_lastPress = nullptr;
            m_pressOpen = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The widget a press is for: a press reaches the window first.
    static QWidget* pressedWidget(QObject* watched, QEvent* event)
    {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget;
        if (event->type() == QEvent::KeyPress)
            return QApplication::focusWidget();
        return QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }

    quint64& m_count;
    std::function<void(QWidget*)> m_onPress;
    const QEvent* m_lastPress = nullptr;
    bool m_pressOpen = false;
};

} // namespace

// Sounds play on a thread of their own: the first one loads the media library and the platform's
// audio stack (a second or more on a cold start) and every one sets up a pipeline, none of which
// may keep the next scan waiting.
class SoundThread {
public:
    ~SoundThread()
    {
        if (!m_owner)
            return;
        // Qt 6.4's GStreamer backend crashes when a player goes with its pipeline still set up.
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner] {
                if (media::Library* library = media::loadedLibrary())
                    library->stopSounds(owner);
                delete owner;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    void play(const QString& source)
    {
        if (!m_owner) {
            m_thread.setObjectName(QStringLiteral("sounds"));
            m_thread.start();
            m_owner = new QObject;
            m_owner->moveToThread(&m_thread);
        }
        QMetaObject::invokeMethod(m_owner, [owner = m_owner, source] {
            if (media::Library* library = media::library())
                library->playSound(owner, source);
        });
    }

    QObject* owner() const { return m_owner; }
    // Parent of the sounds still waiting for their frame, on the user-interface thread: they go
    // with this.
    QObject pending;

private:
    QThread m_thread;
    QObject* m_owner = nullptr;
};

WidgetScreen::WidgetScreen(MainWindow& window) : m_window(window)
{
    m_inputWatch = std::make_unique<InputWatch>(
        m_inputs, [this](QWidget* target) { userPressed(target); }, nullptr);
    QObject::connect(&m_window, &MainWindow::resized, &m_window, [this] { placeSnackBar(); });
    QObject::connect(&m_window.navigator(), &Navigator::routeChanged, &m_window, [this] { routeChanged(); });
}

WidgetScreen::~WidgetScreen()
{
    *m_alive = false;
}

int WidgetScreen::snackBarWidth(const QString& message, int windowWidth)
{
    const int w = 10 * int(message.size());
    if (w <= 350)
        return 350;
    return std::min(w, windowWidth * 3 / 4);
}

void WidgetScreen::setSnackBarDisplayMs(int ms)
{
    g_snackBarDisplayMs = ms;
}

void WidgetScreen::showSnackBar(const SnackBarRequest& request)
{
    detach(showSnackBarAndWait(request), QStringLiteral("Snack bar error: "));
}

void WidgetScreen::placeSnackBar()
{
    if (!m_snackBar)
        return;
    // The height that the wrapped message needs at the bar's width, not at its preferred width:
    // any more would end up as padding above the message.
    if (QLayout* layout = m_snackBar->layout(); layout && layout->hasHeightForWidth())
        m_snackBar->setFixedHeight(layout->totalHeightForWidth(m_snackBar->width()));
    else
        m_snackBar->adjustSize();
    m_snackBar->move((m_window.width() - m_snackBar->width()) / 2,
                     m_window.height() - m_snackBar->height() - 10);
}

void WidgetScreen::removeSnackBar(QWidget* bar)
{
    if (!bar)
        return;
    bar->hide(); // its shadow hides with it
    bar->deleteLater();
}

// A bar raised by the step that leaves its screen ("Data saved successfully", then the home)
// tells how that step went and is read on the next screen. One the user had already moved on
// from with a press or a key belongs to the screen it came from, and leaves with it.
void WidgetScreen::routeChanged()
{
    if (m_snackBar && m_inputs != m_inputsAtSnackBar)
        removeSnackBar(m_snackBar);
    else if (m_snackBar)
        m_snackBarCarried = true;
}

// A bar carried over to the next screen has been read once the user goes on there (a press on
// the bar itself is no going on): it goes rather than count down through the next steps.
void WidgetScreen::userPressed(QWidget* target)
{
    if (!m_snackBarCarried || !m_snackBar)
        return;
    if (target && (target == m_snackBar || m_snackBar->isAncestorOf(target)))
        return;
    m_snackBarCarried = false;
    removeSnackBar(m_snackBar);
}

QCoro::Task<SnackBarClosedReason> WidgetScreen::showSnackBarAndWait(SnackBarRequest request)
{
    // A queued bar waits its turn: the one on show keeps its time (and any queued meanwhile). A
    // message shown in its place is newer news ("Failed to Save Data." after a print) and drops
    // what waited behind the bar it replaced.
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 session = m_session;
    const quint64 replacements = m_snackBarReplacements;
    while (request.queued && m_snackBar) {
        SnackBarEnd end;
        QObject::connect(m_snackBar.data(), &QObject::destroyed, &end, &SnackBarEnd::finish);
        co_await qCoro(&end, &SnackBarEnd::ended);
        if (!*alive || m_session != session || m_snackBarReplacements != replacements)
            co_return SnackBarClosedReason::remove;
    }
    if (!request.queued)
        ++m_snackBarReplacements;
    // The bar on show makes way; its waiting caller hears that it was removed, not answered.
    removeSnackBar(m_snackBar);

    // A child of the window raised above the routes open now, so a dialog that stays open (a
    // failed save keeps its dialog) does not hide it, and it stays its time when that closes.
    QFrame* bar = snackBarFrame(&m_window);
    new SnackBarShadow(bar);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    std::optional<QColor> colour;
    if (request.linearProgressIndicatorColor)
        colour = QColor(*request.linearProgressIndicatorColor);
    auto* content = new CustomSnackBar(request.message, kSnackBarSeconds, request.isButton,
                                       request.buttonName, colour, bar);
    layout->addWidget(content);
    bar->setFixedWidth(snackBarWidth(request.message, m_window.width()));
    m_snackBar = bar;
    m_snackBarCarried = false;
    m_inputsAtSnackBar = m_inputs;
    placeSnackBar();
    bar->show();
    bar->raise();

    auto reason = std::make_shared<SnackBarClosedReason>(SnackBarClosedReason::remove);
    QTimer::singleShot(g_snackBarDisplayMs, bar, [this, bar, reason] {
        *reason = SnackBarClosedReason::timeout;
        removeSnackBar(bar);
    });
    QObject::connect(content, &CustomSnackBar::buttonPressed, bar, [this, bar, reason] {
        *reason = SnackBarClosedReason::hide;
        removeSnackBar(bar);
    });
    SnackBarEnd end;
    QObject::connect(bar, &QObject::destroyed, &end, &SnackBarEnd::finish);
    co_await qCoro(&end, &SnackBarEnd::ended);
    co_return *reason;
}

QCoro::Task<PopupAnswer> WidgetScreen::showPopup(PopupRequest request)
{
    CommonPopupOptions options;
    options.message = request.message;
    options.subText = request.subText;
    options.title = request.title;
    options.popupType = request.popupType;
    options.showCloseIcon = request.showCloseIcon;
    options.clearPopupOpenOnClose = request.clearPopupOpenOnClose;
    options.showReasonField = request.showReasonField;
    options.reasonMaxLength = request.reasonMaxLength;
    options.width = request.width;
    options.autoClose = request.autoClose;
    options.autoCloseSeconds = request.autoCloseSeconds;

    // The buttons need the popup they close, which exists only once they are described.
    auto self = std::make_shared<QPointer<CommonPopup>>();
    std::shared_ptr<PopupHandle> handle = request.handle;
    for (const PopupButton& button : request.actions) {
        CommonPopupAction action;
        action.label = button.label;
        action.backgroundColor = QColor(button.backgroundColor);
        action.autofocus = button.autofocus;
        action.onTap = [self, handle, button] {
            if (button.keepOpen) {
                if (handle)
                    handle->press(button.value);
            } else if (*self) {
                (*self)->closeWith(button.value);
            }
        };
        options.actions.append(action);
    }
    auto* popup = new CommonPopup(&m_window, std::move(options));
    *self = popup;

    // The answer is read when the popup finishes; a popup destroyed without finishing (its
    // window closed, the screen replaced) answers "no choice". The caller hears it through an
    // object of its own: the popup deletes itself once finished, which would drop a resumption
    // queued on the popup itself and leave the caller waiting for ever.
    auto answer = std::make_shared<PopupAnswer>();
    PopupEnd end;
    QObject::connect(popup, &QDialog::finished, &end, [popup, answer, handle, &end] {
        answer->value = popup->value();
        answer->reason = popup->reason();
        if (handle)
            handle->setOpen(false);
        end.finish();
    });
    QObject::connect(popup, &QObject::destroyed, &end, [handle, &end] {
        if (handle)
            handle->setOpen(false);
        end.finish();
    });
    if (handle) {
        handle->setOpen(true);
        QObject::connect(handle.get(), &PopupHandle::closeRequested, popup,
                         [popup](bool hasValue, const QString& value) {
                             popup->closeWith(hasValue ? std::optional<QString>(value) : std::nullopt);
                         });
    }
    popup->showRoute();
    if (!end.finished)
        co_await qCoro(&end, &PopupEnd::ended);
    co_return *answer;
}

void WidgetScreen::showLoader()
{
    auto* overlay = new LoadingOverlay(&m_window);
    overlay->showRoute();
    m_loaders.append(overlay);
}

void WidgetScreen::closeLoader()
{
    // Owned overlays: a close removes the newest overlay still shown, never another route.
    while (!m_loaders.isEmpty()) {
        QPointer<QWidget> top = m_loaders.takeLast();
        if (auto* overlay = qobject_cast<OverlayDialog*>(top.data())) {
            overlay->closeRoute();
            // What the load read (reply bodies, parse buffers) is freed by now or soon after.
            Utils::trimHeapSoon();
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
    auto* dialog = new LinearIndicatorDialog(&m_window, message);
    dialog->showRoute();
    m_linearIndicator = dialog;
}

void WidgetScreen::closeLinearIndicator()
{
    if (auto* dialog = qobject_cast<OverlayDialog*>(m_linearIndicator.data()))
        dialog->closeRoute();
    m_linearIndicator = nullptr;
}

void WidgetScreen::showSessionCountdown(SessionCountdown& countdown)
{
    auto* dialog = new SessionCountdownDialog(&m_window, countdown);
    dialog->showRoute();
}

void WidgetScreen::showNoInternetSheet()
{
    if (m_noInternetSheet)
        return;
    auto* sheet = new NoInternetSheet(&m_window);
    sheet->showRoute();
    m_noInternetSheet = sheet;
}

void WidgetScreen::closeNoInternetSheet()
{
    if (auto* sheet = qobject_cast<OverlayDialog*>(m_noInternetSheet.data()))
        sheet->closeRoute();
    m_noInternetSheet = nullptr;
}

void WidgetScreen::playSound(const QString& path)
{
    ++m_soundsAsked;
    if (!m_sounds)
        m_sounds = std::make_unique<SoundThread>();
    // What the scan did is drawn first, so its frame does not share the processor with a pipeline
    // being set up.
    Utils::afterPaint(&m_sounds->pending,
                      [sounds = m_sounds.get(), source = QString(QStringLiteral("qrc:/") + path)] {
                          sounds->play(source);
                      });
}

QObject* WidgetScreen::soundOwner() const
{
    return m_sounds ? m_sounds->owner() : nullptr;
}

int WidgetScreen::soundsUnderWay() const
{
    if (!m_sounds)
        return 0;
    int count = int(m_sounds->pending.children().size());
    if (QObject* owner = m_sounds->owner()) {
        // The players live on the sounds' thread: counted there, after what is queued to it.
        int playing = 0;
        QMetaObject::invokeMethod(
            owner, [owner, &playing] { playing = int(owner->children().size()); },
            Qt::BlockingQueuedConnection);
        count += playing;
    }
    return count;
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

void WidgetScreen::forgetSession()
{
    Utils::forgetCopiedText();
    ++m_session; // a message still waiting its turn names the session's work
}

#include "WidgetScreen.moc"
