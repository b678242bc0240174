#pragma once

// The jar details panel's rules, headless: which configured fields it shows, the value under each
// heading, the fragment rows and the cassette card texts.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/SpecimenInfoModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JarInformationViewService {

inline const QString kNotAvailable = QStringLiteral("N/A");
inline const QString kConfigFailed = QStringLiteral("Failed to load json config");
inline const QString kUnableToLoad = QStringLiteral("Unable to Load data");
inline constexpr int kMaxFragments = 10;

// The fields of "desktop" → "jardetails" → "column", in configuration order, each once however many
// entries the configuration has. `failed` when there is no configuration or it does not read; the
// fields of the entries read before the fault are kept.
struct JarDetailsLayout {
    QList<FormFieldSetting> fields;
    bool failed = false;
};
JarDetailsLayout jsonWidgetsCreation(const std::optional<AccountCaseTypeConfig>& config);

// The text shown under a configured heading (compared in lower case).
QString getSpecimenValue(const QString& heading, const SpecimenInfoModel& specimen);
// The prostate core lengths of a jar written as a map: "1.1,0.9", or "N/A" when there are none.
QString prostateControllerValue(const QJsonObject& map);

// What a check-box field shows for the jar.
enum class CheckBoxItem { nothing, siteNotSubmitted, marginsValue };
CheckBoxItem checkBoxValue(const QString& heading, const SpecimenInfoModel& specimen);

// Share of a row's width that a field's item takes; 0 for fields that show nothing.
int rowShare(const FormFieldSetting& field);

struct FragmentRow {
    QString length;
    QString breadth;
    QString height;
    bool operator==(const FragmentRow&) const = default;
};
struct FragmentRows {
    bool shortToLong = false; // one row: length "to" breadth
    QList<FragmentRow> rows;
    bool operator==(const FragmentRows&) const = default;
};
// The dimensions of fragment k (1 to 10) from the jar written as a map, "0" for a missing value.
FragmentRow fragmentDimensions(const QJsonObject& map, int fragment);
FragmentRows calculateFragments(const SpecimenInfoModel& specimen, const QString& caseType,
                                bool shorttoLongDimensionsFormat);

// The cassette card: its label (jar A, cassette 2 gives "A2") and the values of its first detail.
QString cassetteName(const SpecimenInfoModel& specimen, const CaseMaterialInfoModel& cassette);
MaterialDetailModel firstDetail(const CaseMaterialInfoModel& cassette);
// A comment as a card shows it: trimmed, "N/A" when blank or "null".
QString cardComment(const QString& comment);
// Width over height of a cassette card at the station.
double cardAspectRatio(const QString& stationName);
// The first child of a field with this key.
std::optional<FormFieldSetting> childByKey(const FormFieldSetting& field, const QString& key);

} // namespace JarInformationViewService
