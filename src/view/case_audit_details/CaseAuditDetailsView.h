#pragma once

#include <QWidget>

class CaseAuditDetailsBloc;
class QVBoxLayout;

// Who did what to the case (or received package), and when: one card per run of rows by one
// performer.
class CaseAuditDetailsView : public QWidget {
    Q_OBJECT
public:
    explicit CaseAuditDetailsView(QWidget* parent = nullptr);

private:
    void render();

    CaseAuditDetailsBloc& m_bloc;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
