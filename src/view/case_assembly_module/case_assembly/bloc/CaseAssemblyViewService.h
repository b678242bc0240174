#pragma once

// The case screen's operations that start the pane's validation and save, and what the screen
// shows of the pane (Finish offered, the colour texts of pathologists).

#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>

class CaseAssemblyAreaBloc;
class OneShot;

namespace CaseAssemblyViewService {

inline const QString kValidationErrors =
    QStringLiteral("There are some validation errors. Please resolve them and try again.");

// Validates and saves the case of `state`; returns once the request is handed over. The
// completer hears true after a save and false on every other ending.
QCoro::Task<> onFinishPressed(CaseAssemblyAreaBloc& bloc, CaseAssemblyAreaLoaded state,
                              QPointer<QObject> context, bool popAfterSave,
                              std::shared_ptr<OneShot> saveCompleter = nullptr,
                              QString scannedData = QString());

// The newly verified slides to validate: not ignored, not isolated, not awaiting an override.
QList<ValidationSlideInfoModal> buildValidationSlidePayload(const CaseAssemblyAreaLoaded& state);
ValidationSlideInfoModal validationSlide(const Specimen& specimen, const CassetteInformation& cassette,
                                         const SlideInformation& slide);

// "Finish" is offered while a slide is newly verified or had its digital mark changed.
bool canShowFinishButton(const CaseAssemblyAreaLoaded& state);
// A finding waits for its override: Finish is refused.
bool hasPendingOverride(const CaseAssemblyAreaLoaded& state);

// "#RRGGBB" (opaque) or "#AARRGGBB" as an ARGB value (QColor::fromRgba); every "#" is dropped
// first. Unreadable text gives opaque black.
quint32 hexToColor(const QString& text);

// "0", the number up to 100, "99+" above.
QString counterText(qsizetype count);
// A bottom-bar badge: empty for 0, the number up to 99, "99+" from 100.
QString badgeText(qint64 count);
// A header value, or "N/A" when it is blank or "null".
QString orNotAvailable(const QString& text);

} // namespace CaseAssemblyViewService
