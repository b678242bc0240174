#pragma once

// The stations the application composes, once. Each station wires itself from its own folder:
// register<Station>(CorvaLog&) in its bloc/ (repositories, state holders, session hooks, the
// sign-out reset) and register<Station>Routes() beside its screens. A new station adds one line
// here.
#define QUORVEX_STATIONS(X)                                                                                  \
    X(Receiving)                                                                                             \
    X(Grossing)                                                                                              \
    X(Embedding)                                                                                             \
    X(Microtomy)                                                                                             \
    X(Verification)                                                                                          \
    X(CaseAssembly)

class CorvaLog;

#define QUORVEX_DECLARE_STATION(Station)                                                                     \
    void register##Station(CorvaLog& composition);                                                           \
    void register##Station##Routes();
QUORVEX_STATIONS(QUORVEX_DECLARE_STATION)
#undef QUORVEX_DECLARE_STATION

// Every station's state holders, in the list's order.
inline void registerStations(CorvaLog& composition)
{
#define QUORVEX_REGISTER_STATION(Station) register##Station(composition);
    QUORVEX_STATIONS(QUORVEX_REGISTER_STATION)
#undef QUORVEX_REGISTER_STATION
}

// Every station's screens (defined in the widget library).
inline void registerStationRoutes()
{
#define QUORVEX_REGISTER_STATION_ROUTES(Station) register##Station##Routes();
    QUORVEX_STATIONS(QUORVEX_REGISTER_STATION_ROUTES)
#undef QUORVEX_REGISTER_STATION_ROUTES
}
