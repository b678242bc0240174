#pragma once

// The add or edit template dialog's own view state, headless: the texts and flags, when the save
// buttons show, the change check behind "Changes Discarded", and the save event's contents.

#include "data/models/GrossTemplatesModel.h"
#include "data/models/OrgCaseTypeModel.h"
#include "data/models/TemplateSiteModel.h"
#include "data/repository/GrossingTemplateRepo.h"

#include <QList>
#include <QString>
#include <optional>

class AddOrEditTemplateState {
public:
    static inline const QString kDefaultInactiveQuestion =
        QStringLiteral("The template you are inactivating is a default template. Do you want to continue?");
    static inline const QString kDiscarded = QStringLiteral("Changes Discarded");
    static constexpr int kNameMax = 50;
    static constexpr int kSummaryMax = 4000;
    static constexpr int kFieldMax = 100;

    // Add mode.
    AddOrEditTemplateState();
    // Edit mode, over the template and the loaded site list.
    AddOrEditTemplateState(const GrossTemplatesModel& tpl, const OrgCaseTypeModel& pageCaseType,
                           const QList<TemplateSiteModel>& sites);

    bool editMode() const { return m_edit; }

    bool isDefault = false;
    bool isActive = true;
    QString caseTypeText;
    QString siteText;
    QString nameText;
    QString summaryText;
    std::optional<OrgCaseTypeModel> caseType; // add mode: the chosen one; edit mode: the page's
    std::optional<TemplateSiteModel> site;
    QList<TemplateSiteModel> sites;

    // A case-type text that no longer names the chosen case type empties the site.
    void caseTypeTextChanged(const QString& text);
    void chooseCaseType(const OrgCaseTypeModel& chosen, QList<TemplateSiteModel> siteList);
    void chooseSite(const TemplateSiteModel& chosen);
    // A value of only blanks never stays.
    static QString blanksEmptied(const QString& text) { return text.trimmed().isEmpty() ? QString() : text; }

    // Whether clearing "Active" must ask first (a default template).
    bool activeClearNeedsQuestion(bool ticked) const { return !ticked && isDefault; }
    // The answer to that question: "Yes" clears both flags, "No" keeps the template active.
    void answerDefaultInactive(bool yes);

    bool canSave() const;
    bool checkChangesInTextField() const;
    GrossingTemplateRepo::SaveRequest request(qint64 organizationId, qint64 userId) const;
    // "Save & Add More" after a successful save: ready for the next template of the case type.
    void clearForNext();

private:
    bool m_edit = false;
    GrossTemplatesModel m_given;
};
