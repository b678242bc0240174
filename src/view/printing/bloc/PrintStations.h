#pragma once

// What label printing needs of the stations that print: each station implements its interface
// and registers it with PrintStations when it is built. Until then the print popups and the
// printing state holder do without it.

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/GrossingDetailsSaveModel.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/VerificationModels.h"
#include "view/printing/bloc/UnconfirmedPrints.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

// The print fields of the grossing form's SendPrintDataForCasetteEvent; the grossing station adds
// its own cassette counter refresh as the completion callback.
struct CassettePrintRequest {
    QString labelId;
    GrossingDetailsSaveModel payload;
    int cassetteIndex = 0;
    QList<CaseMaterialInfoModel> cassetteList;
    QList<CaseMaterialInfoModel> cassettesToPrint;
    QString sequenceLabel;
    QString cassetteSequence;
    bool isfromPrintPopup = false;
    std::optional<QStringList> hooperList; // none: no magazines collected
};

class GrossingPrintPath {
public:
    // The open jar's record as the popups read it.
    struct Jar {
        QString delimiter;
        QString siteName;
        QString sequenceLabel;
    };
    virtual ~GrossingPrintPath() = default;
    // The open jar while GrossingBloc is loaded, else none.
    virtual std::optional<Jar> openJar() const = 0;
    // The grossing form's cassette list (GrossingAreaLoadedState's materialInfo).
    virtual QList<CaseMaterialInfoModel> formCassettes() const = 0;
    // saveGrossingDataPayload from the form and grossing states as they stand; none when either
    // state is not loaded.
    virtual QCoro::Task<std::optional<GrossingDetailsSaveModel>> saveGrossingDataPayload() = 0;
    // Adds SendPrintDataForCasetteEvent to GrossingAreaBloc.
    virtual void sendPrintDataForCassette(CassettePrintRequest request) = 0;
};

class VerificationPrintPath {
public:
    virtual ~VerificationPrintPath() = default;
    // The case id of VerificationAreaLoaded, else none.
    virtual std::optional<qint64> loadedCaseId() const = 0;
    // EmitPrintJarEvent: marks these jars printed in the verification state and saves once.
    virtual void emitPrintJarEvent(QList<VerificationJarInformation> jars) = 0;
};

class MicrotomyPrintPath {
public:
    virtual ~MicrotomyPrintPath() = default;
    // PrintSlidesEvent to MicrotomyAreaBloc: prints the slides marked selected in the list (with
    // singleSlide, the one slide given).
    virtual void printSlides(QList<SlideModel> slides, bool singleSlide) = 0;
};

// The stations' print paths, registered by the stations; none until a station registers.
class PrintStations {
public:
    GrossingPrintPath* grossing = nullptr;
    VerificationPrintPath* verification = nullptr;
    MicrotomyPrintPath* microtomy = nullptr;
    // Every station's labels whose print went unconfirmed.
    UnconfirmedPrints unconfirmed;
};
