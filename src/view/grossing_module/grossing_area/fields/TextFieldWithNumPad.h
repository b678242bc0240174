#pragma once

// TextFieldWithNumPad: one numeric value of the jar (volume, pieces or cores) edited on the
// number pad. A new pieces count can rewrite the cassette comments built from templates that
// mention the pieces in the jar, once the user confirms.

#include "data/models/FormFieldSetting.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QToolButton;

class TextFieldWithNumPad : public QWidget {
    Q_OBJECT
public:
    TextFieldWithNumPad(FormFieldSetting setting, int layoutNumber, QWidget* parent = nullptr);

    // The jar's start value for a heading (lower-cased): cores, volume (ml) or pieces.
    static QString startValue(const QString& heading, const class SpecimenInfoModel& jar);
    // What the field shows for an accepted entry of a heading other than pieces.
    static QString shownValue(const QString& entered);

private:
    void render();
    void tapped();
    void accepted(const QString& text);
    QCoro::Task<> confirmPieces(QString text);
    void sendPieces(const QString& text);

    FormFieldSetting m_setting;
    QString m_heading; // lower-cased
    int m_layoutNumber = 0;
    QString m_value;
    QLabel* m_title = nullptr;
    QToolButton* m_box = nullptr;
};
