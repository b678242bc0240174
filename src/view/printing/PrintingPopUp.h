#pragma once

#include "view/printing/PrintPopupFrame.h"
#include "view/printing/bloc/PrintSelection.h"

#include <QList>

class QCheckBox;
class QScrollArea;
class QWidget;

// The plain label print dialog of the grossing, verification and microtomy stations: the open
// case's jars, cassettes or slides as a check list in which every entry not yet printed is chosen
// beforehand; Print hands the chosen entries to the station's print path.
class PrintingPopUp : public PrintPopupFrame {
    Q_OBJECT
public:
    PrintingPopUp(QWidget* window, const QString& from, PrintingBloc& bloc, PrintStations& stations);

    // Opens it over the application window with the root composition's state holder.
    static PrintingPopUp* open(QWidget* anyWidget, const QString& from);

    const PrintSelection& selection() const { return m_selection; }

protected:
    void render() override;
    void print(std::function<bool()> stillShown) override;

private:
    struct Row {
        QWidget* box;
        QCheckBox* check;
        TappableText* text;
    };
    void syncRows(int count);

    PrintSelection m_selection;
    QWidget* m_selectAllRow = nullptr;
    QCheckBox* m_selectAllCheck = nullptr;
    TappableText* m_selectAllText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QList<Row> m_rows;
    int m_listCap = 400;
};
