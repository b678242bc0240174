#pragma once

#include "view/printing/bloc/PrintingBlocStates.h"

#include <optional>
#include <variant>

// Loads the open case's printable materials; a sender fills one list and passes empty ones.
struct EmitJarsOrCassettes {
    SharedJars jars = sharedList<VerificationJarInformation>();
    SharedCassettes cassettes = sharedList<CaseMaterialInfoModel>();
    SharedSlides slides = sharedList<SlideModel>();
};

// A popup changed a selection; it carries the loaded state's jar list, or nothing.
struct SelectJarOrCassetteEvent {
    std::optional<SharedJars> jars;
};

// Prints these jars of the case; printAll tells that every jar of the case is among them.
struct PrintCassetteOrJarEvent {
    qint64 caseId = 0;
    bool printAll = false;
    QList<VerificationJarInformation> jars;
};

using PrintingEvent = std::variant<EmitJarsOrCassettes, SelectJarOrCassetteEvent, PrintCassetteOrJarEvent>;
