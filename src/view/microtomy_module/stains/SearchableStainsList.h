#pragma once

#include "view/microtomy_module/bloc/StainsRules.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The stains editor's catalogue: the orderable tests with their procedures, narrowed by typing;
// a tapped procedure goes to `onStainSelected` with its test as shown and its index there.
class SearchableStainsList : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const AdditionalTestModel& test, int index)>;

    SearchableStainsList(Callback onStainSelected, QWidget* parent = nullptr);

    // The catalogue as the state holder has it; shown from the first call, then by each search.
    void setCatalogue(const QList<AdditionalTestModel>& catalogue);
    void filterAdditionalStains(const QString& text);

private:
    void listOfAllStains();
    void onTapOfAllStains(const AdditionalTestModel& test, int index);

    Callback m_onStainSelected;
    QList<AdditionalTestModel> m_catalogue;
    QList<AdditionalTestModel> m_shown;
    std::optional<stainsrules::Chosen> m_chosen;
    bool m_hasCatalogue = false;
    QLineEdit* m_search = nullptr;
    QToolButton* m_button = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_empty = nullptr;
};
