#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <variant>

// What the checklist shows: every category, the ticked attributes only, or a name search.
enum class QAFilterEnum { all, selectedOnly, search };

// Loads the checklist of a case; the panel type is "qa" or "flags".
struct FetchData {
    qint64 caseId = 0;
    QString panelType;
    bool operator==(const FetchData&) const = default;
};
// Ticks or unticks one attribute; the indices are the entry's place in the shown list.
struct MultiSelection {
    int categoryIndex = 0;
    int itemIndex = 0;
    qint64 attributeId = 0;
    qint64 caseId = 0;
    QString panelType;
    bool operator==(const MultiSelection&) const = default;
};
struct SearchEvent {
    QString searchText;
    bool operator==(const SearchEvent&) const = default;
};
// The flag is what the action bar passes along (the state's isSearch); the handler ignores it.
struct FillterChanged {
    QAFilterEnum fillterValue = QAFilterEnum::all;
    bool isSearch = false;
    bool operator==(const FillterChanged&) const = default;
};
struct AddCommentEvent {
    int categoryIndex = 0;
    int itemIndex = 0;
    QString comment; // trimmed by the view
    bool isSelected = false;
    qint64 attributeId = 0;
    qint64 caseId = 0;
    bool operator==(const AddCommentEvent&) const = default;
};
struct AddOtherEvent {
    int categoryIndex = 0;
    int itemIndex = 0;
    QString text; // as typed
    qint64 attributeId = 0;
    qint64 caseId = 0;
    bool operator==(const AddOtherEvent&) const = default;
};
// Saves the changed attributes; the completion action runs only after a save that succeeded
// (or had nothing to send).
struct SaveQAEvent {
    std::function<void()> onComplete;
};
struct ResetPageEvent {
    bool operator==(const ResetPageEvent&) const = default;
};
// An edit was made (true) or is about to be saved or left (false). Changes no state.
struct IsQAModifiedEvent {
    bool isModified = false;
    QPointer<QObject> context;
};

using QAEvent = std::variant<FetchData, MultiSelection, SearchEvent, FillterChanged, AddCommentEvent,
                             AddOtherEvent, SaveQAEvent, ResetPageEvent, IsQAModifiedEvent>;
