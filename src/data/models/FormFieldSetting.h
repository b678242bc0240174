#pragma once

#include "data/models/FormFieldType.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One field of a station form built from a case-type configuration, with its nested fields.
// Each reader gives the whole tree or throws JsonReadError; nothing partial is kept.
struct FormFieldSetting {
    QString heading;
    QString key;
    FormFieldType formFieldType = FormFieldType::textField;
    bool mandatory = false;
    QList<FormFieldSetting> children;

    // Grossing form and jar details: the type name must match exactly.
    static FormFieldSetting fromMap(const QJsonObject& map);
    // Embedding form: the type name matches ignoring case.
    static FormFieldSetting embeddingfromMap(const QJsonObject& map);
    // Verification form: type ignoring case; "mandatory" and "children" are not read.
    static FormFieldSetting verificationfromMap(const QJsonObject& map);
};
