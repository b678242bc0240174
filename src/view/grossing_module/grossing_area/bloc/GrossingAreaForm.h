#pragma once

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/OrganizationCommentsModel.h"

#include <QList>
#include <QString>
#include <optional>

// What the fragment-dimensions pad, the cores picker and the cassette comment dialog need of the
// grossing form's state holder. The opener passes the app-wide holder in; dialogs opened elsewhere
// pass nullptr.
//
// The members the cassette comment dialog reads have defaults that stand for a form that is not
// loaded, so a holder that serves only the pads need not implement them.
class GrossingAreaForm {
public:
    virtual ~GrossingAreaForm() = default;
    // The form's fragment count: a whole number as text, "Multiple", or nothing (also while the
    // form is not loaded). Read once, when the pad opens.
    virtual std::optional<QString> fragmentCount() const = 0;
    // Adds GrossAreaDataEvent with `cores` and `isGrossingAreaEdited` true: the form stores the
    // count and is marked edited.
    virtual void grossAreaDataCores(const QString& cores) = 0;

    // True while the grossing form is loaded and the grossing screen holds its case (both state
    // holders in their loaded states).
    virtual bool isLoaded() const { return false; }
    // The first material detail of the cassette at `cassetteIndex` of the form's cassettes;
    // nothing when there is no such cassette or it has no detail.
    virtual std::optional<MaterialDetailModel> cassetteDetail(int /*cassetteIndex*/) const
    {
        return std::nullopt;
    }
    // The organisation's cassette comment templates; nothing until they are loaded.
    virtual std::optional<QList<OrganizationCommentsModel>> caseCommentsTemplates() const
    {
        return std::nullopt;
    }
    // The jar's pieces count, as text.
    virtual QString jarPieces() const { return {}; }
    // Replaces that first detail, in place and without an event, by a copy holding `pieces`;
    // gives the pieces it held before (nothing when there is no such detail).
    virtual std::optional<QString> replaceCassettePieces(int /*cassetteIndex*/, const QString& /*pieces*/)
    {
        return std::nullopt;
    }
};
