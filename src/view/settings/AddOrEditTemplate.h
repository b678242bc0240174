#pragma once

// The add or edit template dialog: case type (add mode), optional site, name, summary, "Default"
// and "Active"; the save goes to the template state holder, which answers inside the dialog or
// closes it.

#include "utils/widgets/OverlayDialog.h"
#include "view/settings/bloc/AddOrEditTemplateState.h"

#include <QCoroTask>
#include <functional>

class CustomDropdown;
class GrossingTemplateBloc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class AddOrEditTemplate : public OverlayDialog {
    Q_OBJECT
public:
    using CaseTypeChosen = std::function<void(const OrgCaseTypeModel&)>;

    // Add mode.
    AddOrEditTemplate(QWidget* window, GrossingTemplateBloc& bloc, QList<OrgCaseTypeModel> caseTypes,
                      CaseTypeChosen onCaseTypeChosen);
    // Edit mode.
    AddOrEditTemplate(QWidget* window, GrossingTemplateBloc& bloc, const GrossTemplatesModel& tpl,
                      const OrgCaseTypeModel& pageCaseType);

    const AddOrEditTemplateState& viewState() const { return m_state; }

protected:
    void dismissRequested() override;

private:
    void build();
    void refresh();
    void discard();
    QCoro::Task<> save(bool closeOnSuccess);
    QCoro::Task<> activeToggled(bool ticked);
    QCoro::Task<> loadSites(OrgCaseTypeModel caseType);

    GrossingTemplateBloc& m_bloc;
    AddOrEditTemplateState m_state;
    QList<OrgCaseTypeModel> m_caseTypes;
    CaseTypeChosen m_onCaseTypeChosen;
    CustomDropdown* m_caseTypeField = nullptr;
    QLineEdit* m_caseTypeReadOnly = nullptr;
    CustomDropdown* m_siteField = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QCheckBox* m_default = nullptr;
    QCheckBox* m_active = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_saveMore = nullptr;
    QPushButton* m_save = nullptr;
    bool m_refreshing = false;
};
