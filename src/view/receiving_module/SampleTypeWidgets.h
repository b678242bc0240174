#pragma once

// The selected facility's sample-type panel: its name, its images, the error strip after a
// refused finish, and one counter per sample type with their total.

#include "data/models/ReceivedFromModel.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ReceivingAreaBloc;
class ReceivingHomeBloc;

enum class CounterActions { increment, decrement };

// One sample type's count of the selected facility: minus, the count (the number pad) and plus.
class CounterWidget : public QWidget {
    Q_OBJECT
public:
    CounterWidget(const ReceivedFromModel& item, int position, QWidget* parent = nullptr);

    void updateCounter(CounterActions action);

private:
    void render();
    void onClickOfAddBulkCassette();
    QString countText() const;
    QString typeName() const;

    ReceivedFromModel m_item;
    int m_position = 0;
    ReceivingAreaBloc& m_area;
    QLabel* m_name = nullptr;
    QPushButton* m_minus = nullptr;
    QPushButton* m_value = nullptr;
    QPushButton* m_plus = nullptr;
};

class SampleTypeWidgets : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectFacility =
        QStringLiteral("Select an ordering facility to proceed with package creation");
    static inline const QString kNoSampleTypes = QStringLiteral("No Sample Types to display");

    SampleTypeWidgets(const ReceivedFromModel& item, const QString& courier, QWidget* parent = nullptr);

    int cameraCount() const { return m_cameras; }

private:
    void render();
    void addImage();

    ReceivedFromModel m_item;
    QString m_courier;
    ReceivingAreaBloc& m_area;
    ReceivingHomeBloc& m_home;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    int m_cameras = 0;
    qsizetype m_shownTypes = -1;
    qint64 m_shownFacility = -1;
};
