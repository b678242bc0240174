#pragma once

#include <QString>
#include <optional>

// The name fields as currently typed on the profile page.
struct NameParts {
    QString title;
    QString firstName;
    QString lastName;
    QString middleName;
    QString qualification;
    QString aliasName;
};

// Writes the user's name in a format code: S title, F first name, L last name, M middle name,
// D qualification, A alias, I and T the first letters of first and last name; every other
// character of the code is copied. Symbols typed in a name never stand for a part. When nothing
// is left, the stored display code (when there is one) is given back, else "title first last".
QString generateNameFormat(const QString& code, const NameParts& parts,
                           const std::optional<QString>& storedDisplayCode = std::nullopt);
