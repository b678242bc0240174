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

    explicit Navigator(QWidget* parent = nullptr);

    // Route names and how to build them; later registrations replace earlier ones.
    static void registerRoute(const QString& name, Factory factory);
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
    static QHash<QString, Factory>& routes();
};
