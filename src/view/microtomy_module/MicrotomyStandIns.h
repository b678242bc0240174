#pragma once

// Until the microtomy case screen and the cassette picker are built, these stand in for them
// on their routes: the case screen names the open cassette (and loads it), the picker names the
// cassettes a scan found and opens the one chosen.

#include "data/models/MicrotomyCaseModels.h"

#include <QList>
#include <QWidget>

class QLabel;

class MicrotomyViewStandIn : public QWidget {
    Q_OBJECT
public:
    explicit MicrotomyViewStandIn(QWidget* parent = nullptr);

private:
    void render();
    QLabel* m_cassette = nullptr;
    QLabel* m_slides = nullptr;
};

class MicrotomyCassettePickerStandIn : public QWidget {
    Q_OBJECT
public:
    MicrotomyCassettePickerStandIn(QList<MicrotomyCassetteInfoModel> cassettes, bool isFromMicrotomyArea,
                                   QString from, QWidget* parent = nullptr);

private:
    void choose(const MicrotomyCassetteInfoModel& cassette);
    bool m_isFromMicrotomyArea = false;
    QString m_from;
};
