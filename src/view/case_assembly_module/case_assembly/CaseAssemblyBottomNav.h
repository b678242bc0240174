#pragma once

// The case screen's bottom bar: the eight page icons (the chosen one raised), badges for QA,
// flags and attachments, and the collapse button.

#include <QList>
#include <QWidget>

class QToolButton;
class QLabel;

class CaseAssemblyBottomNav : public QWidget {
    Q_OBJECT
public:
    explicit CaseAssemblyBottomNav(QWidget* parent = nullptr);

    // The bar's pictures in both looks, for the home to draw while it waits.
    static void drawIconsAhead();

signals:
    // An icon other than the current page's was tapped.
    void pageRequested(int index);

private:
    void render();

    QList<QToolButton*> m_icons;
    QList<QLabel*> m_badges;
    QToolButton* m_collapse = nullptr;
};
