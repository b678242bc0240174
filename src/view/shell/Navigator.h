#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariantMap>
#include <functional>
#include <optional>

// The route stack of the main window. Screens are created from named routes; the top route is
// the visible one.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(const QVariantMap& args)>;
    // Builds the screen straight into the stack: a screen built without a parent has every style
    // sheet under it worked out again when the stack takes it.
    using ParentedFactory = std::function<QWidget*(const QVariantMap& args, QWidget* parent)>;

    // A press this soon after one screen replaced another is the tail of a double click on the
    // screen that left (its "Finish" sits where the home's power button is): it does not reach
    // the new screen.
    static constexpr int kPressGuardMs = 300;

    explicit Navigator(QWidget* parent = nullptr);

    // How long the guard holds (0: off) and the clock it reads in ms (none: a monotonic clock).
    // Screen tests tap as fast as the code runs and turn the guard off.
    static void setPressGuard(int ms, std::function<qint64()> clock = {});
    bool pressGuardActive() const;

    // Route names and how to build them; later registrations replace earlier ones.
    static void registerRoute(const QString& name, Factory factory);
    static void registerRoute(const QString& name, ParentedFactory factory);
    static bool hasRoute(const QString& name);

    void push(const QString& name, const QVariantMap& args = {});
    void pushWidget(const QString& name, QWidget* screen);
    void replace(const QString& name, const QVariantMap& args = {});
    void replaceAll(const QString& name, const QVariantMap& args = {});
    void pop();

    QString currentRoute() const;
    QStringList routeNames() const;
    int depth() const { return count(); }

signals:
    void routeChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startPressGuard();
    QWidget* build(const QString& name, const QVariantMap& args);
    void removeTop();
    static QHash<QString, ParentedFactory>& routes();

    std::optional<qint64> m_pressGuardUntil;
};
