#pragma once

// The app-wide state of the QA and flags checklists: one instance, shared by both panels of every
// station; the loaded state says which panel and which case it holds.

#include "utils/Bloc.h"
#include "view/qa_flags/bloc/QABlocEvents.h"
#include "view/qa_flags/bloc/QABlocStates.h"

class NavbarBloc;
class QARepo;

class QABloc : public Bloc<QABloc, QAState, QAEvent> {
    Q_OBJECT
public:
    static inline const QString kSaveFailed = QStringLiteral("Failed to Save Data.");
    static inline const QString kLoadFailed = QStringLiteral("Failed To Load ");

    QABloc(QARepo& repo, NavbarBloc& navbar, QObject* parent = nullptr);

    const QALoadedState* loaded() const { return std::get_if<QALoadedState>(&state()); }
    bool isQAEdited() const { return loaded() && loaded()->isQAEdited; }

    QCoro::Task<> on(FetchData event);
    QCoro::Task<> on(MultiSelection event);
    void on(SearchEvent event);
    void on(FillterChanged event);
    QCoro::Task<> on(AddCommentEvent event);
    QCoro::Task<> on(AddOtherEvent event);
    QCoro::Task<> on(SaveQAEvent event);
    void on(ResetPageEvent event);
    void on(IsQAModifiedEvent event);

    // The save behind SaveQAEvent; completes once the save has ended, true when nothing is left
    // unsaved. The completion action runs only then.
    QCoro::Task<bool> save(std::function<void()> onComplete);
    // The session watch's save when a session ends: saves unsaved edits and waits for it.
    QCoro::Task<> saveBeforeSessionEnd();

signals:
    // Relays IsQAModifiedEvent for whoever guards leaving the panel.
    void modifiedReported(bool isModified, QObject* context);

private:
    QCoro::Task<qint64> userId();
    // Builds an entry's edit from the loaded state, the entry as it is and the user.
    using EditBuilder =
        std::function<QualityAttributeItem(const QALoadedState&, const QualityAttributeItem&, qint64)>;
    // The shared course of an edit: the user first, then the entry in the state as it is now.
    QCoro::Task<> editItem(qint64 attributeId, EditBuilder build, bool leaveEmptySelectedOnly,
                           std::optional<QString> othersText);
    // Applies an edited entry to the loaded state as it is now and emits it.
    // leaveEmptySelectedOnly: back to every category once the selected-only view holds no tick.
    void applyEdit(const QALoadedState& current, const QualityAttributeItem& edited,
                   bool leaveEmptySelectedOnly, std::optional<QString> othersText);

    QARepo& m_repo;
    NavbarBloc& m_navbar;
};
