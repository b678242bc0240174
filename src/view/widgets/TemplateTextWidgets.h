#pragma once

#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The parts the comment and reason dialogs share: a multi-line field that holds at most a given
// number of characters and shows its count, the scrollable rows of template chips, and a body
// that hands the focus back to the field when clicked beside it.
namespace templatewidgets {

// Typing past the limit is refused; pasted text is cut to fit, never inside a character.
class LimitedTextEdit : public QPlainTextEdit {
public:
    LimitedTextEdit(int maxLength, QWidget* parent);
    int maxLength() const { return m_max; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int m_max;
};

// The labelled field with its "count/limit" line under it.
struct CountedField {
    QWidget* box = nullptr;
    LimitedTextEdit* edit = nullptr;
    QLabel* counter = nullptr;
};
CountedField countedField(const QString& label, const QString& hint, int maxLength, const QString& objectName,
                          QWidget* parent);

// The template chips in wrapped rows inside a scroll area with a visible scroll bar; chip `i` is
// named "templateChip_<i>" and reports its taps.
class ChipArea : public QWidget {
public:
    ChipArea(std::function<void(int index)> onTap, QWidget* parent);
    // Rebuilds the chips when the templates changed and draws each as selected or not.
    void show(const QList<OrganizationCommentsModel>& templates, const std::function<bool(int)>& isSelected);
    QList<QPushButton*> chips() const { return m_chips; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    std::function<void(int)> m_onTap;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QList<QPushButton*> m_chips;
    QList<OrganizationCommentsModel> m_shown;
    bool m_built = false;
};

// The white body of a dialog: a click on it (beside the controls) runs `onClick`.
class ClickBody : public QWidget {
public:
    ClickBody(std::function<void()> onClick, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onClick;
};

} // namespace templatewidgets
