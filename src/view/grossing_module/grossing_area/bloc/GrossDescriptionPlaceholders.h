#pragma once

// The gross-description template placeholders ("{{Color}}" and 23 more) and the three
// conversions of a template text: from the saved jar record (a jar without a template yet), from
// the form (HTML, each value in a non-editable label with a fixed id) and as plain text.

#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QList>
#include <QString>

namespace GrossDescriptionPlaceholders {

QString grossDescriptionPlaceHolderToHTMLWindowsInitial(const GrossingLoaded& loaded,
                                                        const QList<CaseMaterialInfoModel>& cassettes,
                                                        const SpecimenInfoModel& record,
                                                        const QString& templateText);
QString grossDescriptionPlaceHolderToHTML(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded,
                                          const QString& templateText);
QString grossDescriptionPlaceHolderRemover(const GrossingAreaLoadedState& form, const GrossingLoaded& loaded,
                                           const QString& templateText);

QString getSiteSubSite(const GrossingLoaded& loaded);
QString getSubSiteDispName(const GrossingLoaded& loaded);

// `<label contenteditable = "false" id="…">value</label>`, the value written as HTML text.
QString label(const QString& id, const QString& value);

} // namespace GrossDescriptionPlaceholders
