#pragma once

// The case-assembly package list and details, shipping addresses, pathologist, reading-location
// and creator lists, the settings read and the pathologists associated with cases. Stateless.
// The list and detail reads raise PackagesRepoError; the settings read and the associated
// pathologists are quiet (null or an empty list on every failure).

#include "data/models/OrderedJson.h"
#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "data/models/UserModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>
#include <variant>

// A raising read's failure. Its text, "Exception: " + message, is what state holders show.
class PackagesRepoError : public std::runtime_error {
public:
    explicit PackagesRepoError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
    QString text() const { return QStringLiteral("Exception: ") + message(); }
};

// The text of any failure as the raising reads and their holders write it.
QString exceptionText(const std::exception& error);
// The same for a caught failure of any kind (an unknown one reads "Exception: unknown error").
QString exceptionText(std::exception_ptr error);

// A signed-in user without a primary role cannot ask for associated pathologists.
class NoPrimaryRoleError : public std::runtime_error {
public:
    NoPrimaryRoleError() : std::runtime_error("The signed-in user has no primary role") {}
};

// One page of the package list and the number of packages the whole list holds ("TotalCount";
// absent when the reply has none).
struct PackageListPage {
    QList<CaseAssemblyPackageModel> rows;
    std::optional<qint64> totalCount;
};

class CaseassemblyPachagesRepo {
public:
    static inline const QString kPackageListPath = QStringLiteral("api/v1/caseassembly/getpackageslist");
    static inline const QString kPackageDetailsPath = QStringLiteral("api/v1/caseassembly/getpackagedetails");
    static inline const QString kAddressesPath = QStringLiteral("api/v2/masterdata/getadditionaladdresses");
    static inline const QString kPathologistsPath =
        QStringLiteral("api/v2/masterdata/getpathologistsandaccounts");
    static inline const QString kCreatedByPath = QStringLiteral("api/v2/masterdata/getassociatedusers");
    static inline const QString kSettingsPath = QStringLiteral("api/v1/caseassembly/fetchsettings");

    using PathsOrLocations = std::variant<QList<CaseAssemblyPathModel>, QList<ReadingLocationModel>>;

    virtual ~CaseassemblyPachagesRepo() = default;

    virtual QCoro::Task<QList<CaseAssemblyPackageModel>> getPackageList(OrderedJson body);
    // The same read, with the list's total.
    virtual QCoro::Task<PackageListPage> getPackagePage(OrderedJson body);
    virtual QCoro::Task<SlidePackageDetailsModel> getPackageDetails(qint64 packageId);
    virtual QCoro::Task<QList<AddressModel>> getAdditionalAddresses(qint64 accountId);
    // "reponseType" "pathologists" or "locations" picks the list; any other value gives an empty
    // list of pathologists.
    virtual QCoro::Task<PathsOrLocations> getPathologistsAndAccounts(OrderedJson body);
    virtual QCoro::Task<QList<CaseAssemblyPathModel>> getPathologists(QString labAccountId, QString userId);
    virtual QCoro::Task<QList<ReadingLocationModel>> getReadingLocationList(QString labAccountId,
                                                                            QString userId);
    // `query` is written after the path unchanged ("?labAccountId=…&roleList=LabManager,Technician").
    virtual QCoro::Task<QList<CaseAssemblyCreatedByModel>> getCreatedByList(QString query);
    virtual QCoro::Task<std::optional<GeneralSettingsModel>> fetchGeneralSettings(QString labOrgId);
    // Throws NoPrimaryRoleError before any request for a signed-in user without a primary role.
    virtual QCoro::Task<QList<PathDetails>> getAssosiattedPathAndLocations(QString caseIdList, QString status,
                                                                           QString caseType,
                                                                           QString ofAccountId,
                                                                           QString service);

    // The account ids of every laboratory location of the user, in order, joined with ",".
    static QString labAccountIds(const UserModel& user);
    static OrderedJson associatedBody(const std::optional<UserModel>& user, const QString& caseIdList,
                                      const QString& status, const QString& caseType,
                                      const QString& ofAccountId, const QString& service);
    // A query value percent-encoded; a comma stays as it is.
    static QString queryValue(const QString& value);
};
