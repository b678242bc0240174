#pragma once

// "Grossing Templates": the active templates of the open jar's case type and site, grouped by
// site and narrowed by name. A choice reaches the editor through the completion routine only.

#include "data/models/GrossTemplatesModel.h"
#include "view/widgets/KeyedRoute.h"

#include <functional>

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QLabel;

class GrossingTemplateDialogue : public KeyedRoute {
    Q_OBJECT
public:
    using Completion = std::function<void(const GrossTemplatesModel&)>;

    // `chosenId` is "0" when none was chosen; `descriptionEdited` is true when the description
    // differs from the chosen template's fresh rendering.
    GrossingTemplateDialogue(QWidget* window, QList<GrossTemplatesModel> templates, QString chosenId,
                             bool descriptionEdited, Completion completion);

protected:
    bool handleKey(QKeyEvent* event) override;

private:
    void rebuild();
    void tapped(const GrossTemplatesModel& chosen);
    void choose(const GrossTemplatesModel& chosen);

    QList<GrossTemplatesModel> m_templates;
    QString m_chosenId;
    bool m_descriptionEdited = false;
    Completion m_completion;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_empty = nullptr;
    bool m_asking = false;
};
