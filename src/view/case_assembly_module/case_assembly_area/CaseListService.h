/*
 * Two templates turn a list of any type into plain label and group rows for one dialog class that
 * is not a template. The dialog knows items only by position, and each template wraps the caller's
 * callback so that the position leads back to the element. The caller shows the returned dialog
 * itself with showRoute.
 */
#pragma once

// The pick-one dialogs of pathologist assignment: "Select Pathologist", a searchable grid of
// items three to a row, and "Select Reading Location", the same grid under sorted group headings.
// A tap on a card or the close icon closes the dialog and then runs the caller's callback, which
// opens the view that follows.

#include "utils/widgets/OverlayDialog.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

class SelectionDialog : public OverlayDialog {
    Q_OBJECT
public:
    // One card; the group is its heading and stays empty in the ungrouped dialog.
    struct Item {
        QString label;
        QString group;
    };
    SelectionDialog(QWidget* window, const QString& title, QList<Item> items,
                    std::optional<QString> selectedLabel, bool grouped,
                    std::function<void(int index)> onChosen, std::function<void()> onClosed);

private:
    void setQuery(const QString& query);
    void rebuild();
    void finish(std::function<void()> then);

    QList<Item> m_items;
    // No value means that no card is marked.
    std::optional<QString> m_selectedLabel;
    bool m_grouped = false;
    QString m_query;
    std::function<void(int)> m_onChosen;
    std::function<void()> m_onClosed;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QWidget* m_list = nullptr;
    // Set by the first finish, after which further taps are ignored.
    bool m_done = false;
};

namespace CaseListService {

template <class T>
SelectionDialog*
buildSelectableDialog(QWidget* window, const QList<T>& items, const std::optional<T>& selectedItem,
                      std::function<QString(const T&)> itemLabel, std::function<void(const T&)> onItemChosen,
                      std::function<void()> onDialogClosed)
{
    // Rows are added in the order of the items, since the index the dialog reports is used on the
    // original list.
    QList<SelectionDialog::Item> shown;
    for (const T& item : items)
        shown.append({itemLabel(item), QString()});
    std::optional<QString> selected;
    if (selectedItem)
        selected = itemLabel(*selectedItem);
    // The callback owns a copy of the list, so the index stays valid after the caller's list has
    // changed or gone.
    return new SelectionDialog(
        window, QStringLiteral("Select Pathologist"), shown, selected, false,
        [items, onItemChosen](int i) { onItemChosen(items.at(i)); }, std::move(onDialogClosed));
}

template <class T>
SelectionDialog*
buildGroupedSelectableDialog(QWidget* window, const std::optional<QList<T>>& items,
                             const std::optional<T>& selectedItem, std::function<QString(const T&)> itemLabel,
                             std::function<QString(const T&)> groupOf,
                             std::function<void(const T&)> onItemChosen, std::function<void()> onDialogClosed)
{
    // A missing list is treated as an empty one, for which the dialog shows its "No Records Found"
    // text.
    const QList<T> list = items.value_or(QList<T>{});
    QList<SelectionDialog::Item> shown;
    for (const T& item : list)
        shown.append({itemLabel(item), groupOf(item)});
    std::optional<QString> selected;
    if (selectedItem)
        selected = itemLabel(*selectedItem);
    return new SelectionDialog(
        window, QStringLiteral("Select Reading Location"), shown, selected, true,
        [list, onItemChosen](int i) { onItemChosen(list.at(i)); }, std::move(onDialogClosed));
}

} // namespace CaseListService
