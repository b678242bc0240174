#pragma once

#include <QWidget>

class PatientInformationBloc;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// The patient of the open case, read-only: demographics, then the insurances and the guarantor
// in tabs. The tab pages share the measured height of the Primary page.
class PatientInformationView : public QWidget {
    Q_OBJECT
public:
    explicit PatientInformationView(QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_tabs; }
    QStackedWidget* tabPages() const { return m_pages; }

private:
    void render();
    void measureTabHeight();

    PatientInformationBloc& m_bloc;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_primaryContent = nullptr;
    int m_tabHeight = 0;
    bool m_measured = false;
};
