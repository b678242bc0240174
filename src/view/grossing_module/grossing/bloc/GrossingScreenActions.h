#pragma once

// What the grossing screen does with a cassette scan, its save button, its Finish button and the
// next-jar hand-over, apart from its widgets. The screen owns one while it is open and reaches its
// dialogs through the hooks.

#include "data/models/CaseMaterialInfoModel.h"
#include "view/grossing_module/grossing/bloc/GrossingBlocStates.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBlocTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class GrossingBloc;

class GrossingScreenActions : public QObject {
    Q_OBJECT
public:
    enum class ScanResult { none, success, failure };
    static constexpr int kResetMs = 2000;

    struct Hooks {
        // Whether the screen is still on screen (its context mounted).
        std::function<bool()> isMounted;
        // The cassette's comment dialog: the comment and template ids, or nothing.
        std::function<QCoro::Task<std::optional<QStringList>>(QString comments, QString title, int index)>
            openCommentDialog;
        std::function<void(int index)> scrollToIndex;
        QString jsonConfig; // the case type's form configuration, for the save flow's checks
    };

    GrossingScreenActions(GrossingBloc& grossing, GrossingAreaBloc& form, Hooks hooks,
                          QObject* parent = nullptr);

    ScanResult scanResult() const { return m_scanResult; }
    bool isFinishInProgress() const { return m_finishInProgress; }

    // The form's cassettes (the jar's until the form holds its own), and the live ones of them.
    QList<CaseMaterialInfoModel> formCassettes() const;
    QList<CaseMaterialInfoModel> liveCassettes() const;
    // The Finish button: nothing when hidden, else the finish value it carries.
    std::optional<bool> finishButton() const;
    bool isSaveActive() const;

    // verifyCassette: an empty list means the form's live cassettes. Completes once the
    // verification and whatever it leads to (comment dialog, next-jar save) are done.
    QCoro::Task<> verifyCassette(QList<CaseMaterialInfoModel> cassettes, QString scan);
    // The Finish button's tap with its finish value; refused while the recorder holds a dictation
    // that is not saved yet.
    QCoro::Task<> finish(bool finishValue);
    // saveGrossing: builds the request and hands it to the form's save flow; false when nothing
    // was saved.
    struct SaveOptions {
        std::optional<QString> checkForJar;
        std::optional<bool> isAllCassetsVerified;
        bool completedAndVerified = false;
        bool reloadBlocOnSave = false;
        bool isAutoSave = false;
    };
    QCoro::Task<bool> saveGrossing(bool isFinish, SaveOptions options);
    // The auto-save's request: a plain save marked auto-save, without the connectivity check.
    QCoro::Task<> autoSave();

    // The mandatory check: true (and the empty fields highlighted) when one is empty.
    bool mandatoryFieldsEmpty();

signals:
    void scanResultChanged();
    void clearScanField();
    void finishChanged();

private:
    void setScanResult(ScanResult result);
    void fail(const QString& message);
    void scheduleReset();
    QCoro::Task<> nextJar(QString scan, QList<CaseMaterialInfoModel> cassettes);
    // A scanned cassette (`index` in `cassettes`) marked verified; `index` becomes its place in
    // the form's list. The comment dialog's comments and title when it opens.
    std::optional<std::pair<QString, QString>> markVerified(QList<CaseMaterialInfoModel> cassettes,
                                                            int& index);
    QCoro::Task<> cassetteVerified(int index, QString comments, QString title);
    void sendCassettes(const QList<CaseMaterialInfoModel>& cassettes);
    // The comment dialog's answer on the cassette at `index` of the form's list.
    void applyComment(int index, const QStringList& answer);

    GrossingBloc& m_grossing;
    GrossingAreaBloc& m_form;
    Hooks m_hooks;
    ScanResult m_scanResult = ScanResult::none;
    bool m_finishInProgress = false;
};
