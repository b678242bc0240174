#pragma once

// The parts of the checklist view: attribute tiles, the grid they sit in, the "others" field and
// the search box.

#include "data/models/QAModels.h"

#include <QFrame>
#include <QLayout>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// Lays its items out in rows of equal cells, 15 apart, as many per row as the width allows.
class QAGridLayout : public QLayout {
public:
    QAGridLayout(bool others, QWidget* parent);
    ~QAGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    int columns() const { return m_columns; }

private:
    QSize cellSize(int width, int* columns) const;

    QList<QLayoutItem*> m_items;
    bool m_others;
    int m_columns = 0;
};

// One attribute: tapping it ticks or unticks it; its comment button opens the comment popup.
class QATile : public QWidget {
    Q_OBJECT
public:
    explicit QATile(QWidget* parent = nullptr);

    void setItem(const QualityAttributeItem& item);
    const QualityAttributeItem& item() const { return m_item; }

    QLabel* nameLabel() const { return m_name; }
    QLabel* commentLabel() const { return m_comment; }
    QToolButton* commentButton() const { return m_commentButton; }

signals:
    void tapped();
    void commentRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QualityAttributeItem m_item;
    QLabel* m_name;
    QLabel* m_comment;
    QToolButton* m_commentButton;
};

// The free-text entry of an "others" category.
class QAOthersField : public QWidget {
    Q_OBJECT
public:
    explicit QAOthersField(QWidget* parent = nullptr);

    QPlainTextEdit* edit() const { return m_edit; }
    // Shows the text unless the user is typing here.
    void showText(const QString& text);

signals:
    void edited(const QString& text);

private:
    QPlainTextEdit* m_edit;
    bool m_updating = false;
};

// The search box at the right of the first category's header.
class QASearchContainer : public QFrame {
    Q_OBJECT
public:
    explicit QASearchContainer(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* button() const { return m_button; }

signals:
    void searchRequested(const QString& text);

private:
    QLineEdit* m_field;
    QToolButton* m_button;
};
