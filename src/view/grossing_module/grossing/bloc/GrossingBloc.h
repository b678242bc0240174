#pragma once

// The app-wide state holder of the grossing screen: loads everything one jar needs in one step,
// hands notes, tags, printable cassettes, templates and the description to their holders, keeps
// the screen's panel, uploads, deletes and opens the jar's images and audio notes, and prints
// cassette labels for the grossing form.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/GrossTemplatesModel.h"
#include "data/repository/LabelPrintRequests.h"
#include "utils/Bloc.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocEvents.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"

#include <QJsonArray>
#include <functional>
#include <optional>
#include <utility>

class GrossingDetailsRepo;
class GrossingAreaRepo;
class GrossingAreaBloc;
class MasterDataRepo;

class GrossingBloc : public Bloc<GrossingBloc, GrossingState, GrossingEvent> {
    Q_OBJECT
public:
    static inline const QString kStation = QStringLiteral("grossing");
    static inline const QString kSiteNotUsed = QStringLiteral("Grossing.Show.SiteNotUsed");
    static inline const QString kLoadingAudio = QStringLiteral("Loading Audio");
    static inline const QString kFailedToLoad = QStringLiteral("Failed to load the data.");
    static inline const QStringList kAudioExtensions{QStringLiteral("wav"), QStringLiteral("mp3"),
                                                     QStringLiteral("m4a"), QStringLiteral("mp4")};

    // Where the load's parts go, set by the composition.
    struct Handoffs {
        std::function<void(qint64 caseId, const QList<CaseNoteModel>& notes)> notes;
        std::function<void(qint64 caseId, const QList<CaseTagModel>& tags,
                           const QJsonArray& organizationTags)>
            tags;
        std::function<void(const QList<CaseMaterialInfoModel>& cassettes)> printableCassettes;
        std::function<QCoro::Task<PrintResult>(qint64 caseId, QStringList labels,
                                               std::optional<QStringList> magazines, bool printAll,
                                               QString siteLabel)>
            printCassettes;
        // Hands a downloaded audio note to the player (the audio overlay).
        std::function<void(const QString& path, const QString& attachmentName)> playAudio;
        // Opens any other downloaded file with the system's program.
        std::function<void(const QByteArray& bytes, const QString& name, const QString& fileId)> openFile;
    };

    GrossingBloc(GrossingDetailsRepo& repo, MasterDataRepo& masterData, GrossingAreaRepo& areaRepo,
                 GrossingAreaBloc& form, QObject* parent = nullptr);

    void setHandoffs(Handoffs handoffs) { m_handoffs = std::move(handoffs); }

    QCoro::Task<> on(GetGrossingDetails event);
    void on(ChangeNavBarItemEvent event);
    QCoro::Task<> on(grossing::SaveCaseSupplementEvent event);
    QCoro::Task<> on(grossing::DeleteCaseSupplementEvent event);
    QCoro::Task<> on(GetGrossingImagesCategoriesEvent event);
    QCoro::Task<> on(grossing::ViewAttachmentEvent event);
    void on(RefreshVerifiedCassettesCount event);
    QCoro::Task<> on(ClearGrossingBlocValues event);
    void on(ClearAudioFilePathEvent event);

    const GrossingLoaded* loaded() const { return std::get_if<GrossingLoaded>(&state()); }

    // The default template of a jar that used none: one for the jar's own site first, then one
    // for "all" sites; nothing when the jar used a template or none is default.
    static std::optional<GrossTemplatesModel>
    loadWindowsDefaultGrossTemplate(const SpecimenInfoModel& jar,
                                    const QList<GrossTemplatesModel>& templates);
    // A cassette's print label: the sequence in letters (1 "A", 27 "AA") when the jar's label is a
    // number, else the sequence as a number.
    static QString cassetteLabel(qint64 sequence, const QString& jarSequenceLabel);
    // The description the editor starts with when no default template applies.
    static QString savedDescription(const SpecimenInfoModel& jar);
    // The file name an audio note is played from: the name's part before its first "_", "_", the
    // time "yyyyMMddHHmmss", "." and its extension; nothing for another extension.
    static std::optional<QString> playbackFileName(const QString& attachmentName, const QDateTime& now);

protected:
    // The organisation's case tags; nothing when they could not be read.
    virtual QCoro::Task<std::optional<QJsonArray>> organizationTags(QString caseType, qint64 labAccountId,
                                                                    qint64 labOrgId, QString caseStatus);

private:
    // The open jar as replies are bound to it: its case id and sequence; zeros while none is open.
    using JarKey = std::pair<qint64, qint64>;
    JarKey openJar() const;
    BoundReply bindToOpenJar() const
    {
        return bindReply([this] { return openJar(); });
    }

    QCoro::Task<> printCassette(GetGrossingDetails event, BoundReply load);
    void replaceLoaded(const std::function<void(GrossingLoaded&)>& change);

    GrossingDetailsRepo& m_repo;
    MasterDataRepo& m_masterData;
    GrossingAreaRepo& m_areaRepo;
    GrossingAreaBloc& m_form;
    Handoffs m_handoffs;
};
