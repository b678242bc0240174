#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariantMap>
#include <functional>

// The route stack of the main window. Screens are created from named routes; the top route is
// the visible one.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(const QVariantMap& args)>;
    // Builds the screen straight into the stack: a screen built without a parent has every style
    // sheet under it worked out again when the stack takes it.
    using ParentedFactory = std::function<QWidget*(const QVariantMap& args, QWidget* parent)>;

    explicit Navigator(QWidget* parent = nullptr);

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

private:
    QWidget* build(const QString& name, const QVariantMap& args);
    void removeTop();
    static QHash<QString, ParentedFactory>& routes();
};
