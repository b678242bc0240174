#pragma once

// The gross-description templates administration page: case type, site chips and filters over the
// templates of the app-wide template state holder; rows can be deleted (after a question).

#include "view/settings/bloc/GrossingTemplatesState.h"

#include <QCoroTask>
#include <QWidget>

class CustomDropdown;
class GrossingTemplateBloc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class GrossingTemplates : public QWidget {
    Q_OBJECT
public:
    explicit GrossingTemplates(GrossingTemplateBloc& bloc, QWidget* parent = nullptr);
    ~GrossingTemplates() override;

    const GrossingTemplatesState& viewState() const { return m_view; }
    // The add dialog's callback after a save: the page follows the dialog's case type.
    void onCaseTypeChosen(const OrgCaseTypeModel& caseType);
    // A drop of the row at `from` at `to` (both in the displayed list).
    QCoro::Task<> reorder(int from, int to);

    // The add dialog, and the edit dialog of a displayed row.
    void openAdd();
    void openEdit(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onState();
    void refilter();
    void redrawChips();
    void redrawResults();
    void chooseCaseType(const OrgCaseTypeModel& caseType);
    QCoro::Task<> confirmDelete(GrossTemplatesModel tpl);
    QList<OrgCaseTypeModel> caseTypes() const;
    QList<TemplateSiteModel> sites() const;
    QList<GrossTemplatesModel> templates() const;
    bool hasTemplateList() const;
    void keyHeard();
    // The displayed row under a point, or -1.
    int rowAt(const QPoint& globalPos) const;

    GrossingTemplateBloc& m_bloc;
    GrossingTemplatesState m_view;
    CustomDropdown* m_caseType = nullptr;
    CustomDropdown* m_site = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_summary = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_chips = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    int m_dragFrom = -1; // the row a press started on, while the button is down
    QPoint m_pressAt;
    bool m_dragging = false;
};
