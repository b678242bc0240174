#pragma once

#include <QWidget>

// Where sign-in leads until the station's own screen exists: a plain page that names it.
class StationPlaceholder : public QWidget {
    Q_OBJECT
public:
    StationPlaceholder(const QString& route, const QString& title, QWidget* parent = nullptr);
};
