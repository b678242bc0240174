#pragma once

#include <QCoroTask>
#include <QObject>

class QTimer;

// The connectivity watch: each tick looks the configured host up. While it fails one "No
// internet connection!" sheet is on screen, however many screens tick; when it succeeds again
// the sheet closes and the open station's edited work is auto-saved.
class ConnectivityWatch : public QObject {
    Q_OBJECT
public:
    static ConnectivityWatch& instance();

    QCoro::Task<> checkConnectivity();
    // Auto-saves the open station's edited work after the network came back.
    QCoro::Task<> saveData();

    bool isNoInternetPopupShown() const { return m_sheetShown; }
    void reset() { m_sheetShown = false; }

private:
    explicit ConnectivityWatch(QObject* parent);
    bool m_sheetShown = false;
};

namespace Utils {
// One tick of the connectivity watch (runs on its own; the caller does not wait).
void checkConnectivity();
// A 1-second connectivity watch owned by `owner`.
QTimer* startConnectivityWatch(QObject* owner);
} // namespace Utils
