#pragma once

#include "data/models/ModuleName.h"

#include <QWidget>

// Stands in for a station's home until the station itself is built: it names the station and
// offers the station's device settings and station selection.
class StationHomePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit StationHomePlaceholder(ModuleName station, QWidget* parent = nullptr);
};
