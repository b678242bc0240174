#pragma once

// "Embedding Comments": the organisation's embedding comment templates, any number of which are
// switched on and off to compose the comment. "Save" hands the comment back; the close button and
// Esc leave without sending anything.

#include "view/embedding_module/embedding_area/bloc/EmbeddingFormRules.h"
#include "view/widgets/KeyedRoute.h"

#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class EmbeddingCommnetDialogue : public KeyedRoute {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Embedding Comments");

    EmbeddingCommnetDialogue(QWidget* window, const QString& comment,
                             std::function<void(const QString&)> onSave);

protected:
    bool handleKey(QKeyEvent* event) override;

private:
    void renderGrid();
    void save();

    EmbeddingFormRules::CommentComposer m_composer;
    std::function<void(const QString&)> m_onSave;
    QList<OrganizationCommentsModel> m_templates;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QWidget* m_grid = nullptr;
    QPushButton* m_save = nullptr;
    int m_columns = 4;
};
