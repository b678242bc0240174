#pragma once

// The grossing screen's rules: what its header and counters show, whether leaving asks first, and
// where a print goes.

#include "data/models/CaseMaterialInfoModel.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace GrossingViewRules {

inline const QString kPatientCopied = QStringLiteral("Patient Name Copied to Clipboard");
inline const QString kAccessionCopied = QStringLiteral("Accession Number Copied to Clipboard");
inline const QString kNotInGrossingStage = QStringLiteral("Case is not in Grossing stage.");
inline const QString kSaveQuestion =
    QStringLiteral("You have modified the data on this page. Do you wish to save these changes?");
inline const QString kDiscardQuestion =
    QStringLiteral("Your changes will be discarded. Do you wish to continue?");

// "0" for none, the number up to 100, "99+" from 101.
QString countText(qsizetype count);
// Longer than 37 characters: the first 25 and "...".
QString patientNameShown(const QString& name);
// Longer than 60 characters: the first 60 and "...".
QString siteNameShown(const QString& name);
// min(max(site length, patient length + 16) x 11, 410).
int headerBlockMaxWidth(const QString& siteName, const QString& patientName);
// Whether the stage warning shows at open: a status other than "grossing", unless forced.
bool showsStageWarning(const QString& caseStatus, bool forceReload);

bool isLive(const CaseMaterialInfoModel& cassette);
QList<CaseMaterialInfoModel> liveCassettes(const QList<CaseMaterialInfoModel>& cassettes);

// One attribute of the form as texts, for the form's attribute validation.
QStringList getAttributeDataFromKey(const QString& key, const GrossingAreaLoadedState& form);

// What leaving through the home button finds unsaved.
struct Unsaved {
    bool form = false;
    bool qa = false;
    bool attachment = false;
    bool any() const { return form || qa || attachment; }
};
Unsaved unsaved(const std::optional<GrossingAreaLoadedState>& form, bool qaEdited, bool attachmentPending);
// The leave prompt's question.
QString leaveQuestion(const Unsaved& unsaved);

// Where the print button goes.
enum class PrintRoute { notConfigured, printAtOnce, magazineSingle, magazineList, printPopup };
PrintRoute printRoute(const std::optional<QString>& printConfiguration, int liveCassetteCount,
                      bool magazines);

} // namespace GrossingViewRules
