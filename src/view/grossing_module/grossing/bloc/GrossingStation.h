#pragma once

// The grossing station's wiring beyond its state holders: the cassette print path the print
// popups use, the leave prompt's "Yes", and the saves the session watches run.

#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/printing/bloc/PrintStations.h"

#include <QCoroTask>
#include <QPointer>

class GrossingAreaBloc;
class QABloc;

// The grossing form's cassette print (SendPrintDataForCasetteEvent): saves an edited form with
// the event's payload, then has GrossingBloc reload the open jar and print.
class GrossingPrintPathImpl final : public GrossingPrintPath {
public:
    GrossingPrintPathImpl(GrossingBloc& grossing, GrossingAreaBloc& form, GrossingAreaRepo& repo);

    std::optional<Jar> openJar() const override;
    QList<CaseMaterialInfoModel> formCassettes() const override;
    QCoro::Task<std::optional<GrossingDetailsSaveModel>> saveGrossingDataPayload() override;
    void sendPrintDataForCassette(CassettePrintRequest request) override;

    QCoro::Task<> sendPrintData(CassettePrintRequest request);

private:
    QPointer<GrossingBloc> m_grossing;
    GrossingAreaBloc& m_form;
    GrossingAreaRepo& m_repo;
};

namespace GrossingStation {

// "Yes" on the leave prompt: saves the edited form and the edited QA or flags, and discards a
// pending attachment. True when every save succeeded: the screen may close (the overlay is
// closed and the grossing values are cleared then); false keeps the screen.
QCoro::Task<bool> saveBeforeLeaving(GrossingBloc& grossing, GrossingAreaBloc& form, QABloc& qa,
                                    bool formEdited, bool qaEdited, bool attachmentPending);

// "Yes" on the bottom bar's prompt: saves the edited form and the edited QA or flags, and discards
// a pending attachment. True when every save succeeded.
QCoro::Task<bool> saveDirty(GrossingBloc& grossing, GrossingAreaBloc& form, QABloc& qa, bool formEdited,
                            bool qaEdited, bool attachmentPending);

// The session watch's save: the edited form, as a plain save or, on reconnect, an auto-save.
QCoro::Task<> saveEditedForm(QPointer<GrossingBloc> grossing, GrossingAreaBloc& form, bool autoSave);
// True while an open jar's form holds edits: what saveEditedForm sends.
bool holdsEditedForm(const QPointer<GrossingBloc>& grossing, const GrossingAreaBloc& form);

} // namespace GrossingStation
