#pragma once

#include "data/repository/JarOrSlidesPrintRepo.h"
#include "utils/Bloc.h"
#include "view/printing/bloc/PrintStations.h"
#include "view/printing/bloc/PrintingBlocEvents.h"
#include "view/printing/bloc/PrintingBlocStates.h"

// The app-wide state of label printing: the printable materials of the case open at a station,
// shared with their sender, and the verification station's jar prints.
class PrintingBloc : public Bloc<PrintingBloc, PrintingState, PrintingEvent> {
public:
    PrintingBloc(JarOrSlidesPrintRepo& repo, PrintStations& stations, QObject* parent = nullptr);

    // The loaded state, or none before the first load.
    const PrintingLoaded* loaded() const { return std::get_if<PrintingLoaded>(&state()); }

    void on(EmitJarsOrCassettes event);
    void on(SelectJarOrCassetteEvent event);
    QCoro::Task<> on(PrintCassetteOrJarEvent event);

    // "Print failed for: 2, 4"
    static QString failedMessage(const QStringList& labels);
    // The error snack bar's countdown colour.
    static QString errorColor();

private:
    void emitLoaded(PrintingLoaded next);

    JarOrSlidesPrintRepo& m_repo;
    PrintStations& m_stations;
    quint64 m_revision = 0;
};
