#pragma once

#include <QString>
#include <optional>

namespace Utils {

// What the fragment-dimensions pad and the cores picker need of the grossing form's state holder.
// The opener passes the app-wide holder in; dialogs opened elsewhere pass nullptr.
class GrossingAreaForm {
public:
    virtual ~GrossingAreaForm() = default;
    // The form's fragment count: a whole number as text, "Multiple", or nothing (also while the
    // form is not loaded). Read once, when the pad opens.
    virtual std::optional<QString> fragmentCount() const = 0;
    // Adds GrossAreaDataEvent with `cores` and `isGrossingAreaEdited` true: the form stores the
    // count and is marked edited.
    virtual void grossAreaDataCores(const QString& cores) = 0;
};

} // namespace Utils
