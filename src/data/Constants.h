/*
 * Declares the input-field formatters, the list of image types and the warning texts about a
 * chosen pathologist. The accessors return references to constant objects that live until the
 * program ends, so callers may keep them but cannot change them.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A chain of input formatters applied to every edit of a field, in order.
struct InputFormatters {
    QList<std::function<QString(const QString&)>> steps;
    int maxLength = -1; // -1: no limit

    // Works on a copy; with no steps and no limit the text comes back unchanged.
    QString apply(const QString& text) const;
};

namespace Constants {

const InputFormatters& onlyLettersNumbersAndSpecialCharacters();
const InputFormatters& accessionNumberInputFormatters();
const InputFormatters& loginInputFormatters();
const InputFormatters& dimensionsInputFormatters();
const InputFormatters& prostateLengthFormatter();
const InputFormatters& numPadInputFormattersWithDecimal();
const InputFormatters& onlyNumberInputFormatters();
const InputFormatters& coresInputFormatters();
const InputFormatters& fragementInputFormatters();

const QStringList& supportedImagesTypes();

} // namespace Constants

namespace TextConstants {

QString outOfOfficeOnly(const QString& label);
QString licensureOnly(const QString& label);
QString licensureAndOutOfOffice(const QString& label);
QString thresholdOnly(const QString& label);

} // namespace TextConstants
