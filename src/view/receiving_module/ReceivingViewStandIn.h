#pragma once

// The receiving screen until its own screen lands: it loads the package, names it and its live
// facilities with their counts and receipts, or shows the load-failure panel.

#include <QWidget>

class QLabel;
class QListWidget;
class QStackedWidget;
class ReceivingAreaBloc;

class ReceivingViewStandIn : public QWidget {
    Q_OBJECT
public:
    ReceivingViewStandIn(const QString& trackingNumber, const QString& courier, QWidget* parent = nullptr);

private:
    void render();
    void load();

    ReceivingAreaBloc& m_area;
    QString m_trackingNumber;
    QString m_courier;
    QStackedWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    QListWidget* m_facilities = nullptr;
    QWidget* m_error = nullptr;
};
