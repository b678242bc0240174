#include "view/qa_flags/bloc/QABloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/QARepo.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Utils.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/qa_flags/bloc/QAChecklist.h"

#include <QPointer>

namespace {

QString preference(std::optional<QString> (SharedPref::*read)())
{
    try {
        return (SharedPref::instance().*read)().value_or(QString());
    } catch (...) {
        Console::line(QStringLiteral("Error reading a preference for the QA panel: "),
                      Console::describe(std::current_exception()));
    }
    return QString();
}

qsizetype itemCount(const QList<QualityAttributeCategory>& categories)
{
    qsizetype n = 0;
    for (const QualityAttributeCategory& c : categories)
        n += c.items.size();
    return n;
}

} // namespace

QABloc::QABloc(QARepo& repo, NavbarBloc& navbar, QObject* parent)
    : Bloc(QAInitial{}, parent), m_repo(repo), m_navbar(navbar)
{
}

QCoro::Task<qint64> QABloc::userId()
{
    try {
        if (const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails())
            co_return user->userId;
    } catch (...) {
        Console::line(QStringLiteral("Error reading the user for the QA panel: "),
                      Console::describe(std::current_exception()));
    }
    co_return -1;
}

QCoro::Task<> QABloc::on(FetchData event)
{
    const QString station = preference(&SharedPref::getModuleName).toLower();
    beginLoad();
    const BoundReply reply = bindReply();
    const QALoadedState* shown = loaded();
    if (std::holds_alternative<QAInitial>(state()) || (shown && shown->panelType != event.panelType))
        emitState(QALoadingState{});
    LoadingGuard loading;

    std::optional<QList<QAMasterDatamodel>> definitions;
    std::optional<QList<QAModel>> saved;
    try {
        definitions = co_await m_repo.fetchMasterQA(event.panelType);
        if (definitions)
            saved = co_await m_repo.fetchQualityAttributes(event.caseId, event.panelType);
    } catch (...) {
        Console::line(QStringLiteral("Error loading the QA panel: "),
                      Console::describe(std::current_exception()));
        definitions.reset();
    }

    // Only the latest load may show: a late reply for a case left behind is dropped.
    if (reply.holds()) {
        const QALoadedState* now = loaded();
        const bool keepsEdits = now && now->panelType == event.panelType && now->caseId == event.caseId &&
                                !now->changedQAitems.isEmpty();
        if (!definitions || !saved) {
            // A failed reload leaves the unsaved edits where they are, on the values last read.
            if (!keepsEdits)
                emitState(QAErrorState{kLoadFailed + event.panelType.toUpper()});
        } else {
            qa::Checklist list = qa::buildChecklist(*definitions, *saved, event.panelType, station);
            QALoadedState next;
            next.panelType = event.panelType;
            next.caseId = event.caseId;
            next.initialQAitems = list.allItems;
            next.othersText = list.othersText;
            // A reload of the same case keeps the unsaved edits over the fresh data.
            if (keepsEdits) {
                next.changedQAitems = now->changedQAitems;
                next.isQAEdited = now->isQAEdited;
                list.categories = qa::withItems(list.categories, now->changedQAitems);
                for (const QualityAttributeItem& item : now->changedQAitems)
                    if (qa::isOthersCategory(item.category))
                        next.othersText = now->othersText;
            }
            next.masterQualityAttributes = list.categories;
            next.fillteredQualityAttribute = list.categories;
            emitState(next);
        }
    }
}

void QABloc::applyEdit(const QALoadedState& current, const QualityAttributeItem& edited,
                       bool leaveEmptySelectedOnly, std::optional<QString> othersText)
{
    QALoadedState next = current;
    next.masterQualityAttributes = qa::withItems(current.masterQualityAttributes, {edited});
    next.changedQAitems = qa::withChange(current.changedQAitems, edited);
    if (current.fillterValue == QAFilterEnum::all) {
        next.fillteredQualityAttribute = next.masterQualityAttributes;
    } else {
        next.fillteredQualityAttribute = qa::withItems(current.fillteredQualityAttribute, {edited});
        if (leaveEmptySelectedOnly && current.fillterValue == QAFilterEnum::selectedOnly &&
            !qa::anySelected(next.fillteredQualityAttribute)) {
            next.fillteredQualityAttribute = next.masterQualityAttributes;
            next.fillterValue = QAFilterEnum::all;
        }
    }
    if (othersText)
        next.othersText = *othersText;
    next.isQAEdited = true;
    emitState(next);
}

// The edit handlers read the user first and only then the state, so that an edit made meanwhile
// is built upon rather than overwritten.
QCoro::Task<> QABloc::editItem(qint64 attributeId, EditBuilder build, bool leaveEmptySelectedOnly,
                               std::optional<QString> othersText)
{
    if (!loaded())
        co_return;
    const QPointer<QABloc> self(this);
    const qint64 user = co_await userId();
    const QALoadedState* current = self ? loaded() : nullptr;
    if (!current)
        co_return;
    const QualityAttributeItem* old = qa::findItem(current->masterQualityAttributes, attributeId);
    if (!old) {
        Console::line(QStringLiteral("Invalid masterIndex"));
        co_return;
    }
    applyEdit(*current, build(*current, *old, user), leaveEmptySelectedOnly, std::move(othersText));
}

QCoro::Task<> QABloc::on(MultiSelection event)
{
    return editItem(
        event.attributeId,
        [event](const QALoadedState&, const QualityAttributeItem& old, qint64 user) {
            return qa::toggled(old, event.caseId, QARepo::attributeTypeOf(event.panelType), user);
        },
        true, std::nullopt);
}

QCoro::Task<> QABloc::on(AddCommentEvent event)
{
    return editItem(
        event.attributeId,
        [event](const QALoadedState& current, const QualityAttributeItem& old, qint64 user) {
            return qa::commented(old, event.comment, event.isSelected, event.caseId,
                                 QARepo::attributeTypeOf(current.panelType), user);
        },
        false, std::nullopt);
}

QCoro::Task<> QABloc::on(AddOtherEvent event)
{
    return editItem(
        event.attributeId,
        [event](const QALoadedState&, const QualityAttributeItem& old, qint64 user) {
            return qa::othersTyped(old, event.text, event.caseId, user);
        },
        true, event.text);
}

void QABloc::on(SearchEvent event)
{
    const QALoadedState* current = loaded();
    if (!current)
        return;
    QALoadedState next = *current;
    next.fillteredQualityAttribute = qa::searched(current->masterQualityAttributes, event.searchText);
    next.fillterValue = event.searchText.isEmpty() ? QAFilterEnum::all : QAFilterEnum::search;
    next.isSearch = true;
    emitState(next);
}

void QABloc::on(FillterChanged event)
{
    const QALoadedState* current = loaded();
    if (!current)
        return;
    QALoadedState next = *current;
    if (event.fillterValue == QAFilterEnum::selectedOnly) {
        const QList<QualityAttributeCategory> selected = qa::selectedOnly(current->masterQualityAttributes);
        if (selected.isEmpty())
            return;
        next.fillteredQualityAttribute = selected;
        next.isLengthSame = itemCount(selected) == itemCount(current->masterQualityAttributes);
    } else {
        next.fillteredQualityAttribute = current->masterQualityAttributes;
        next.isLengthSame = false;
    }
    next.fillterValue = event.fillterValue;
    next.isSearch = false;
    emitState(next);
}

QCoro::Task<> QABloc::on(SaveQAEvent event)
{
    co_await save(std::move(event.onComplete));
}

QCoro::Task<bool> QABloc::save(std::function<void()> onComplete)
{
    LoadingGuard loading;
    const QALoadedState* current = loaded();
    if (!current)
        co_return false;
    const QALoadedState sent = *current;
    const QString station = preference(&SharedPref::getModuleName);
    const QString workstationId = preference(&SharedPref::getWorkStationId);
    const QString attributeType = QARepo::attributeTypeOf(sent.panelType);
    // The reply is written only into this panel of this case, as this load opened it.
    const BoundReply reply = bindReply([this] {
        const QALoadedState* now = loaded();
        return now ? std::pair(now->panelType, now->caseId) : std::pair(QString(), qint64(0));
    });

    QList<QAModel> records;
    if (sent.changedQAitems != sent.initialQAitems)
        for (const QualityAttributeItem& item : sent.changedQAitems)
            if (!sent.initialQAitems.contains(item) && item.attributeType == attributeType)
                records.append(QAModel::fromQualityAttributeItem(item, station, workstationId));

    // With nothing to send no request goes out, and the panel is as after a save.
    bool saved = true;
    bool unconfirmed = false;
    if (!records.isEmpty()) {
        try {
            const WriteResult<bool> written = co_await m_repo.saveQualityAttributes(records);
            saved = written.value.has_value();
            unconfirmed = written.unknown;
        } catch (...) {
            Console::line(QStringLiteral("Error saving the QA panel: "),
                          Console::describe(std::current_exception()));
            saved = false;
        }
    }
    if (!reply.alive())
        co_return saved;
    if (!saved) {
        // The edits stay, so the user can try again; leaving is still guarded. A save again
        // writes the same values over whatever the unconfirmed one stored.
        Utils::showSnackBar(unconfirmed ? Written::kNotConfirmed : kSaveFailed);
        co_return false;
    }
    // The badges follow only while they still show this case.
    if (!records.isEmpty())
        m_navbar.add(RefreshCaseAttributeCount{sent.caseId});

    if (const QALoadedState* now = loaded(); reply.holds()) {
        QALoadedState next = *now;
        next.initialQAitems = sent.changedQAitems;
        // Edits made while the save was under way stay unsaved.
        QList<QualityAttributeItem> remaining;
        for (const QualityAttributeItem& item : now->changedQAitems)
            if (!sent.changedQAitems.contains(item))
                remaining.append(item);
        next.changedQAitems = remaining;
        next.isQAEdited = !remaining.isEmpty() && now->isQAEdited;
        emitState(next);
    }
    if (onComplete)
        onComplete();
    co_return true;
}

QCoro::Task<> QABloc::saveBeforeSessionEnd()
{
    if (isQAEdited())
        co_await save({});
}

void QABloc::on(ResetPageEvent)
{
    if (!loaded())
        return;
    beginLoad(); // a reload under way no longer applies
    emitState(QAInitial{});
}

void QABloc::on(IsQAModifiedEvent event)
{
    emit modifiedReported(event.isModified, event.context.data());
}

#include "moc_QABloc.cpp"
