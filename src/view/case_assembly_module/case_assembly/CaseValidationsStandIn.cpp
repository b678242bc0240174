#include "view/case_assembly_module/case_assembly/CaseValidationsStandIn.h"

#include "utils/Async.h"
#include "utils/Utils.h"

namespace CaseValidationsStandIn {

void openValidationScreen(const CaseAssemblyAreaLoaded& state, const QString& slideLabelId)
{
    QStringList lines;
    for (const ValidationResultModal& finding : state.validationResults) {
        if (!slideLabelId.isEmpty() && finding.slideLabelId.compare(slideLabelId, Qt::CaseInsensitive) != 0)
            continue;
        QStringList messages;
        for (const ValidationRuleResult& rule : finding.rulesResults)
            messages << (rule.actionType == QStringLiteral("Message")
                             ? rule.actionValue
                             : QLatin1Char('[') + rule.actionValue + QLatin1Char(']'));
        lines << finding.slideLabelId + QStringLiteral(": ") + messages.join(QStringLiteral(", "));
    }
    PopupRequest popup;
    popup.message = QStringLiteral("Validations");
    popup.subText = lines.join(QLatin1Char('\n'));
    popup.popupType = CommonPopupType::info;
    popup.width = 500;
    popup.actions = {PopupButton{QStringLiteral("OK"), QStringLiteral("ok")}};
    detach(
        [](PopupRequest request) -> QCoro::Task<> {
            co_await Utils::navigatorKey().showPopup(std::move(request));
        }(popup),
        QStringLiteral("Error in the validations list: "));
}

} // namespace CaseValidationsStandIn
