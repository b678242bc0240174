// Every JSON record reader on hostile input, then its writer on what it read. A reader may only
// return a record or throw JsonReadError; anything else is a fault.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/AuditSupplementModels.h"
#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/CaseAttributeCount.h"
#include "data/models/CaseInfoModel.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/DeviceAndModuleSettingField.h"
#include "data/models/DeviceSettingField.h"
#include "data/models/EmbeddingCaseInformation.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/GrossTemplatesModel.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/JsonRead.h"
#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"
#include "data/models/OrgCaseTypeModel.h"
#include "data/models/OrganizationAttributesModel.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/PathologistModels.h"
#include "data/models/PatientModels.h"
#include "data/models/PrintingServices.h"
#include "data/models/QAModels.h"
#include "data/models/RadioPopUpOption.h"
#include "data/models/ReceivedFromModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"
#include "data/models/ReceivingAttachment.h"
#include "data/models/SlidePackageModels.h"
#include "data/models/Specimen.h"
#include "data/models/SpecimenInfoModel.h"
#include "data/models/StateDropDownModel.h"
#include "data/models/TemplateSiteModel.h"
#include "data/models/UserModel.h"
#include "data/models/UserNameFormatModel.h"
#include "data/models/VerificationModels.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

template <class T> void write(const T& record)
{
    if constexpr (requires { record.toJson(); }) {
        const auto written = record.toJson();
        if constexpr (requires { written.toBytes(); })
            (void)written.toBytes();
    } else if constexpr (requires { record.toMap(); }) {
        const auto written = record.toMap();
        if constexpr (requires { written.toBytes(); })
            (void)written.toBytes();
    }
}

template <class T> void readWrite(const QJsonObject& object)
{
    try {
        if constexpr (requires { T::fromJson(object); })
            write(T::fromJson(object));
        else
            write(T::fromMap(object));
    } catch (const JsonReadError&) {
    }
}

using Reader = void (*)(const QJsonObject&);
const std::array readers{&readWrite<AccountCaseTypeConfig>,
                         &readWrite<AdditionalTestModel>,
                         &readWrite<AddressModel>,
                         &readWrite<AssemblyLocationPayload>,
                         &readWrite<AssemblyPathPayload>,
                         &readWrite<CaseAssemblyCreatedByModel>,
                         &readWrite<CaseAssemblyPackageModel>,
                         &readWrite<CaseAssemblyPathModel>,
                         &readWrite<CaseAttributeCount>,
                         &readWrite<CaseAuditDetailsModel>,
                         &readWrite<CaseInfoModel>,
                         &readWrite<CaseInfoModelVM>,
                         &readWrite<CaseMaterialInfoModel>,
                         &readWrite<CaseModel>,
                         &readWrite<CaseNoteModel>,
                         &readWrite<CaseSupplementalsModel>,
                         &readWrite<CaseTagModel>,
                         &readWrite<CassetteDetailsModel>,
                         &readWrite<CassetteInformation>,
                         &readWrite<CommonResponseModel>,
                         &readWrite<DeviceAndModuleSettingField>,
                         &readWrite<DeviceSettingField>,
                         &readWrite<EmbeddingCaseInformation>,
                         &readWrite<EmbeddingMaterialData>,
                         &readWrite<FormFieldSetting>,
                         &readWrite<GeneralSettingsModel>,
                         &readWrite<GrossTemplatesModel>,
                         &readWrite<Insurance>,
                         &readWrite<InsuranceModel>,
                         &readWrite<JarDetailsModel>,
                         &readWrite<MaterialDetailModel>,
                         &readWrite<MicrotomyCaseInfo>,
                         &readWrite<MicrotomyCassetteInfoModel>,
                         &readWrite<OrderInfoModel>,
                         &readWrite<OrgCaseTypeModel>,
                         &readWrite<OrganizationAttributesModel>,
                         &readWrite<OrganizationCommentsModel>,
                         &readWrite<PackageDetailsModel>,
                         &readWrite<PackageLocationDetails>,
                         &readWrite<PackageSlideModel>,
                         &readWrite<PathDetails>,
                         &readWrite<PathLicenseDetails>,
                         &readWrite<PathLicenseDetailsModel>,
                         &readWrite<PatientInformationModel>,
                         &readWrite<PrintingServices>,
                         &readWrite<Procedure>,
                         &readWrite<QAMasterDatamodel>,
                         &readWrite<QAModel>,
                         &readWrite<RadioPopUpOption>,
                         &readWrite<ReadingLocationDetails>,
                         &readWrite<ReadingLocationModel>,
                         &readWrite<ReceivedFromModel>,
                         &readWrite<ReceivingAreaOrderingFacility>,
                         &readWrite<ReceivingAttachment>,
                         &readWrite<ReembeddingReasonModel>,
                         &readWrite<SampleTypes>,
                         &readWrite<ScannedRecipient>,
                         &readWrite<SlideInformation>,
                         &readWrite<SlideModel>,
                         &readWrite<SlidePackageDetailsModel>,
                         &readWrite<Specimen>,
                         &readWrite<SpecimenInfoModel>,
                         &readWrite<StainsModel>,
                         &readWrite<StateDropDownModel>,
                         &readWrite<TemplateSiteModel>,
                         &readWrite<UserLocationModel>,
                         &readWrite<UserModel>,
                         &readWrite<UserNameFormatModel>,
                         &readWrite<UserRoleModel>,
                         &readWrite<ValidationResultModal>,
                         &readWrite<ValidationRuleResult>,
                         &readWrite<VerificationJarInformation>,
                         &readWrite<BulkScanItem>};

} // namespace

// The first byte picks the reader; the rest is the reply text (an object, or a list of them).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Reader read = readers[data[0] % readers.size()];
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (doc.isObject()) {
        read(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValue& item : doc.array())
            read(item.toObject());
    }
    return 0;
}
