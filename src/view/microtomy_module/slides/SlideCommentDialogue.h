#pragma once

#include "view/microtomy_module/bloc/SlideCommentsRules.h"
#include "view/widgets/KeyedRoute.h"

#include <QCoroTask>
#include <optional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

// "Slide Comments": a searchable grid of the organisation's microtomy comment templates; each
// tap adds a template's description to the comments or takes it out again. Save closes with the
// new text and the chosen ids; the close icon and Esc with what the dialog opened with.
class SlideCommentDialogue : public KeyedRoute {
    Q_OBJECT
public:
    SlideCommentDialogue(QWidget* window, QString comments, QString ids);

    static QCoro::Task<slidecomments::Result> open(QWidget* window, QString comments, QString ids);

    int columnCount() const { return m_columns; }

protected:
    bool handleKey(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void searchEdited(const QString& text);
    void renderTiles();
    void layoutTiles();
    void closeUnchanged();

    QString m_openingComments;
    QString m_openingIds;
    std::optional<slidecomments::DialogState> m_state;
    QWidget* m_body = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchIcon = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_save = nullptr;
    QList<QPushButton*> m_tiles;
    int m_columns = 3;
    bool m_settingSearch = false;
};
