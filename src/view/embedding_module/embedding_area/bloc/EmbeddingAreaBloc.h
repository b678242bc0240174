#pragma once

// The embedding form's state for the whole run: the picked comment templates, the comment, the
// edited flags, the cassettes finished in this session, the mandatory fields and those to
// highlight; and the save of a cassette's embedding data.

#include "data/models/CassetteDetailsModel.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/FormFieldSetting.h"
#include "utils/Bloc.h"
#include "utils/DisplayHelpers.h"
#include "utils/OneShotResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class EmbeddingAreaRepo;
struct RecordAuditEvent;

struct EmbeddingAreaDataEvent {
    std::optional<QStringList> embeddingCommentsSelectedId;
    std::optional<QString> embeddingCommnet;
    std::optional<bool> isEmbeddingAreaEdited;
    std::optional<QList<CassetteDetailsModel>> currectSessinCassettes;
    std::optional<bool> isReembeddingReasonEdited;
};
struct HighlightMandetoryFieldsEmbedding {
    std::optional<QList<FormFieldSetting>> jsonConfigWidgets;
    std::optional<QStringList> mandetoryKeys;
};
struct SaveEmbeddingAreaEvent {
    EmbeddingMaterialData materialData;
    qint64 caseId = 0;
    qint64 performedBy = 0;
    CassetteDetailsModel cassette;
    bool popHomeScreen = false;
    bool isAutoSave = false;
    bool isSave = false;
    QString delimiter;
    CassetteDetailsModel scannedCassette;
    bool redoEmbedding = false;
    std::optional<QString> previousStateReason;
    std::optional<QString> redoEmbeddingReason;
    QString auditReason;
    std::shared_ptr<OneShotResult> completer = std::make_shared<OneShotResult>();
};
using EmbeddingAreaEvent =
    std::variant<EmbeddingAreaDataEvent, HighlightMandetoryFieldsEmbedding, SaveEmbeddingAreaEvent>;

struct EmbeddingAreaInitial {
    bool operator==(const EmbeddingAreaInitial&) const = default;
};
struct EmbeddingAreaLoaded {
    QStringList embeddingCommentsSelectedId;
    QString embeddingCommnet;
    bool isEmbeddingAreaEdited = false;
    QList<CassetteDetailsModel> currectSessinCassettes;
    QList<FormFieldSetting> jsonConfigWidgets;
    QStringList mandetoryKeys;
    bool isReembeddingReasonEdited = false;
    bool operator==(const EmbeddingAreaLoaded& other) const;

    static const EmbeddingAreaLoaded& emptyDefault();
};
using EmbeddingAreaState = std::variant<EmbeddingAreaInitial, EmbeddingAreaLoaded>;

// What a finished save shows and changes, by the two message tables.
struct EmbeddingSaveOutcome {
    enum class Change { none, editedFlagsCleared, formEditedCleared, emptyDefault };
    QString message; // empty: no snack bar
    bool hidesCurrent = false;
    Change change = Change::none;
    bool operator==(const EmbeddingSaveOutcome&) const = default;
};

class EmbeddingAreaBloc : public Bloc<EmbeddingAreaBloc, EmbeddingAreaState, EmbeddingAreaEvent>,
                          public Utils::MandatoryFieldHighlights {
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("Failed To Save Data");
    static inline const QString kOverrideAction =
        QStringLiteral("Skipped Previous State Validation at Embedding (Cassette %1)");

    explicit EmbeddingAreaBloc(EmbeddingAreaRepo& repo, QObject* parent = nullptr);

    void on(EmbeddingAreaDataEvent event);
    void on(HighlightMandetoryFieldsEmbedding event);
    QCoro::Task<> on(SaveEmbeddingAreaEvent event);

    // The message tables: S the saved cassette's embedding status, E the form's edited flag, R a
    // re-embedding, V a save only.
    static EmbeddingSaveOutcome saveOutcome(bool popHomeScreen, bool embedded, bool edited, bool redo,
                                            bool isSave, bool isAutoSave, const QString& displayName);

    // The text of the embedding comments field the save sends; the form installs it. Without one
    // the state's comment is sent.
    void setCommentsText(std::function<QString()> text) { m_commentsText = std::move(text); }
    // Where the override audit goes (the sign-in state holder); installed by the composition.
    void setAuditSink(std::function<void(const RecordAuditEvent&)> sink) { m_auditSink = std::move(sink); }
    // The cassette the form holds now (its case id and label); installed by the composition. A
    // save's reply changes the form only while it still holds the cassette the save was sent for.
    using CassetteKey = std::pair<qint64, QString>;
    void setOpenCassette(std::function<CassetteKey()> cassette) { m_openCassette = std::move(cassette); }

    // True while a save of the case runs (the auto-save then waits for its next tick).
    bool isSaving(qint64 caseId) const { return m_running.contains(caseId); }
    // Records a confirmed previous-state override for a scanned cassette whose road needed no
    // save of the open one (the save records it otherwise).
    void recordOverrideAudit(const CassetteDetailsModel& scannedCassette, const QString& reason);

    std::optional<QStringList> keysToFill() const override;
    void highlightMandatoryFields(QStringList keys) override;

private:
    // What the form showed when a save was asked for.
    struct Sent {
        QString commentIds;
        QString comments;
        bool edited = false;
    };
    Sent formNow() const;
    QCoro::Task<> save(SaveEmbeddingAreaEvent event, Sent asked, BoundReply reply);
    QCoro::Task<> recordOverride(SaveEmbeddingAreaEvent event, QString workStationId);

    EmbeddingAreaRepo& m_repo;
    std::function<QString()> m_commentsText;
    std::function<void(const RecordAuditEvent&)> m_auditSink;
    std::function<CassetteKey()> m_openCassette;
    // The save of each case that runs now; a later save of the same case waits for it.
    QHash<qint64, std::shared_ptr<OneShotResult>> m_running;
};
