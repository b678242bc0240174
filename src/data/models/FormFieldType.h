#pragma once

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// The kind of control a configured form field becomes. The names are what the configuration sends
// under "formFieldType", spelling included.
enum class FormFieldType {
    row,
    textField,
    radioPopUp,
    checkBox,
    fragmentCounter,
    cassetCounter,
    textFieldPopUp,
    prostateDimensions,
    text,
    card,
    keyValue,
    heading,
    keyValueHorizontal,
    keyValueVeritical,
};

namespace FormFieldTypes {

inline constexpr std::array<FormFieldType, 14> values{FormFieldType::row,
                                                      FormFieldType::textField,
                                                      FormFieldType::radioPopUp,
                                                      FormFieldType::checkBox,
                                                      FormFieldType::fragmentCounter,
                                                      FormFieldType::cassetCounter,
                                                      FormFieldType::textFieldPopUp,
                                                      FormFieldType::prostateDimensions,
                                                      FormFieldType::text,
                                                      FormFieldType::card,
                                                      FormFieldType::keyValue,
                                                      FormFieldType::heading,
                                                      FormFieldType::keyValueHorizontal,
                                                      FormFieldType::keyValueVeritical};

QString name(FormFieldType type);
// "FormFieldType.textField".
QString toString(FormFieldType type);

// The value whose name equals the JSON text exactly; a value that is not a text never matches.
std::optional<FormFieldType> matchExact(const QJsonValue& value);
// The value whose lower-cased name equals the lower-cased text form (absent reads as "null").
std::optional<FormFieldType> matchCaseBlind(const QJsonValue& value);

} // namespace FormFieldTypes
