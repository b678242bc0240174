#include "app/StationWiring.h"

#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/bloc/CasetagsBloc.h"

namespace StationWiring {

void handOverNotes(CorvaLog& c, qint64 caseId, const QList<CaseNoteModel>& notes)
{
    c.get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
}

void handOverTags(CorvaLog& c, qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& orgTags)
{
    c.get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, orgTags});
}

} // namespace StationWiring
