/*
 * Answers the embedding flows' dialog requests by opening popups over one application window.
 * Construction makes the object the current dialog set and installs a default picker; the two
 * reason requests are coroutines that resume with the popup's answer, while a picker request is
 * handed over without waiting. The window is held weakly, so once it is gone the reason requests
 * answer as closed and the default picker opens nothing.
 */
#include "view/embedding_module/embedding_home/EmbeddingWidgetDialogs.h"

#include "utils/Console.h"
#include "view/embedding_module/embedding_home/EmbeddingCassetteDetailsPopUp.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"
#include "view/widgets/RedoEmbeddingCmtsPopup.h"

EmbeddingWidgetDialogs::EmbeddingWidgetDialogs(QWidget* window) : m_window(window)
{
    EmbeddingDialogs::setCurrent(this);
    setCassettePicker([this](CassettePickerRequest request) {
        if (m_window)
            EmbeddingCassetteDetailsPopUp::open(m_window, std::move(request));
    });
}

EmbeddingWidgetDialogs::~EmbeddingWidgetDialogs()
{
    // A newer set may have become current in the meantime; clearing only its own registration
    // leaves that one installed.
    if (&EmbeddingDialogs::current() == this)
        EmbeddingDialogs::setCurrent(nullptr);
}

QCoro::Task<std::optional<std::pair<bool, QString>>>
EmbeddingWidgetDialogs::redoEmbeddingReason(QString labOrgId)
{
    if (!m_window)
        co_return std::nullopt;
    const std::optional<QString> reason = co_await RedoEmbeddingCmtsPopup::open(m_window, labOrgId);
    if (!reason)
        co_return std::nullopt;
    co_return std::pair<bool, QString>{true, *reason};
}

QCoro::Task<std::pair<bool, QString>> EmbeddingWidgetDialogs::overrideReason(OverrideReasonRequest request)
{
    if (!m_window)
        co_return std::pair<bool, QString>{false, QString()};
    OverrideReasonArgs args;
    args.labOrgId = request.labOrgId;
    args.caseId = request.caseId;
    args.caseStatus = request.caseStatus;
    args.materialId = request.materialId;
    args.materialName = request.displayName;
    args.sequenceLabel = request.jarText;
    args.moduleName = request.station;
    args.recordAudit = request.recordsAudit;
    // No handle of the question beneath is passed: the caller closes it once the dialog answered.
    args.closeOnlySelf = request.closesOnlyItself;
    co_return co_await OverridePreviousStateValidationCmtPopup::open(m_window, args);
}

void EmbeddingWidgetDialogs::openCassettePicker(CassettePickerRequest request)
{
    // setCassettePicker may have stored an empty function, and calling one would throw
    // std::bad_function_call.
    if (m_picker) {
        m_picker(std::move(request));
        return;
    }
    Console::line(QStringLiteral("No cassette picker is installed"));
}
