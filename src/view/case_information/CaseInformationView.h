#pragma once

#include <QWidget>

class CaseInformationBloc;
class QVBoxLayout;

// The order of the case a station holds, read-only; laid out by the station's case type.
class CaseInformationView : public QWidget {
    Q_OBJECT
public:
    explicit CaseInformationView(QString caseType, QWidget* parent = nullptr);

    // One field block: the heading over the value ("N/A" for nothing), a coloured circle after
    // the value for a colour name other than white.
    static QWidget* buildHeadingAndValue(const QString& heading, const QString& value,
                                         const QString& colourName = QString(), QWidget* parent = nullptr);

private:
    void render();

    CaseInformationBloc& m_bloc;
    const QString m_caseType;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
