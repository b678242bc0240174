#pragma once

#include "view/printing/bloc/PrintingBloc.h"

#include <QCoroTask>
#include <QString>

// The plain print popup without its widgets: the rows of its station, their texts and flags, the
// selection rules and what Print hands to the station. Rows are the entries of the printing
// state's own lists; every change replaces an entry in place and tells the state holder.
class PrintSelection {
public:
    static inline const QString kVerification = QStringLiteral("verification");
    static inline const QString kGrossing = QStringLiteral("grossing");
    static inline const QString kMicrotomy = QStringLiteral("microtomy");
    static inline const QString kSelectAll = QStringLiteral("Select All");
    static inline const QString kUnselectAll = QStringLiteral("Unselect All");
    static inline const QString kUnstainedSlide = QStringLiteral("Unstained Slide");
    static inline const QString kPrinted = QStringLiteral("printed");

    PrintSelection(QString from, PrintingBloc& bloc, PrintStations& stations);

    const QString& from() const { return m_from; }
    bool isLoaded() const { return m_bloc.loaded() != nullptr; }

    // Chooses every entry not yet printed and tells the state holder (initState).
    void getPrintingMaterial();

    QString getHeadingText() const;
    int getListLength() const;
    QString getText(int index) const;
    bool getCheckBoxValue(int index) const;
    bool isAllCheckBoxSelected() const;
    QString getSelectedOrUnselectedText() const;
    bool showPrintButton() const;

    void checkBoxOnChange(int index, std::optional<bool> value);
    void textOnTap(int index);
    void selectAllCheckBoxOnChange(std::optional<bool> value);
    void selectAllTextOnTap();

    // Hands the chosen entries to the station's print path. `stillShown` is asked after the
    // grossing payload was awaited; false sends nothing. True when something was handed on.
    QCoro::Task<bool> onTapOfPrint(std::function<bool()> stillShown);

private:
    void setSelected(int index, bool value);
    void notify();

    QString m_from;
    PrintingBloc& m_bloc;
    PrintStations& m_stations;
};
