#pragma once

#include <QWidget>

class QABloc;
class QPushButton;

// The bar under the QA and flags pages: the filter button and Save, redrawn on every state.
class QAActionBar : public QWidget {
    Q_OBJECT
public:
    explicit QAActionBar(QABloc& bloc, QWidget* parent = nullptr);

    QPushButton* filterButton() const { return m_filter; }
    QPushButton* saveButton() const { return m_save; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    QABloc& m_bloc;
    QPushButton* m_filter;
    QPushButton* m_save;
};
