#pragma once

// The grossing screen's rules for cassette verification by scan, the Finish button, the next-jar
// save and the bottom bar, kept apart from the widgets.

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/SpecimenInfoModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace GrossingScreenRules {

inline const QString kSiteNotSubmitted =
    QStringLiteral("Cannot verify because the site has not been submitted.");
inline const QString kScanAnyMaterial = QStringLiteral("Please Scan Any Material");
inline const QString kJarAlreadyOpened = QStringLiteral("Scanned Jar Is Already Opened");
inline const QString kWrongCassette = QStringLiteral("Wrong Cassette");
inline const QString kAlreadyVerified = QStringLiteral("Cassette Already Verified");
inline const QString kVerified = QStringLiteral("Cassette Verified");
inline const QString kRecording =
    QStringLiteral("Recording is in progress. Please save or stop to continue.");
inline const QString kStopRecording = QStringLiteral("Stop the recording first.");
inline const QString kScanHint = QStringLiteral("Start Scanning");

// A keyboard-wedge code as the screen takes it: ":" as ";", then "_" as "-", trimmed.
QString wedgeText(const QString& code);

bool isVerified(const CaseMaterialInfoModel& cassette);
bool isSkipped(const CaseMaterialInfoModel& cassette);
// No live cassette is unverified (true with none).
bool allLiveVerified(const QList<CaseMaterialInfoModel>& cassettes);
// The jar is completed here and every live cassette that is not skipped is verified.
bool completedAndVerified(const QList<CaseMaterialInfoModel>& cassettes, const SpecimenInfoModel& jar);

// The jar's own label: accession number, delimiter, sequence label.
QString jarLabel(const QString& accessionNumber, const SpecimenInfoModel& jar);
// Whether a scan is a label of this jar: split on the jar's delimiter, it has more parts than the
// jar's label and begins with all of them (ignoring case).
bool isLabelOfJar(const QString& scan, const QString& ownLabel, const QString& delimiter);

// What one scan does on the screen.
enum class Outcome {
    siteNotSubmitted, // a cassette matched while the site is marked not submitted
    emptyScan,
    jarAlreadyOpened,
    wrongCassette,
    alreadyVerified,
    verified,
    otherJar, // hand the jar over to the next-jar save
    nothing,  // the form or the jar is not loaded
};
struct Verification {
    Outcome outcome = Outcome::nothing;
    int index = -1; // the matched cassette among the given ones
};
struct ScanContext {
    bool grossingLoaded = false;
    qint64 jars = 0;
    QString accessionNumber;
    SpecimenInfoModel jar;
    bool siteNotSubmitted = false;
};
Verification verifyCassette(const QList<CaseMaterialInfoModel>& cassettes, const QString& scan,
                            const ScanContext& context);
// The cassette marked verified: one detail, a copy of its first, with "Verified".
CaseMaterialInfoModel markedVerified(const CaseMaterialInfoModel& cassette);

// Finish: nothing when hidden, else the finish value the button carries.
std::optional<bool> finishButton(const QList<CaseMaterialInfoModel>& formCassettes, const QString& caseStatus,
                                 const SpecimenInfoModel& jar, bool siteNotSubmitted);
// The next-jar save's finish flag.
bool nextJarFinish(bool autoFinish, bool siteNotSubmitted, bool allLiveVerified);

// ---- bottom bar ----
// The panels in the bar's order, left to right.
inline const QList<int> kBarOrder{0, 5, 1, 2, 3, 6, 4};
// The badge of a count: none at 0 or less, "99+" from 100.
std::optional<QString> badgeText(qint64 count);
// The leave question for the current page (the save question keeps its trailing blank).
QString leaveQuestion(int currentPage);
// What the leave prompt's "Yes" does, by the current page.
enum class YesAction { saveDirty, saveQA, discardAttachment };
YesAction yesAction(int currentPage);
// Whether "No" moves on (only page 6 stays).
bool noMoves(int currentPage);

} // namespace GrossingScreenRules
