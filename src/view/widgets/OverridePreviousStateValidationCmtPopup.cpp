/*
 * Asks for an override reason and reports the outcome as a pair of a flag and a text. Both ways of
 * closing pack that pair into a two-element list as the route's value; open() copies the value
 * when the dialog finishes and resultOf() unpacks it. The audit event is built from the same
 * arguments and reason and goes to the sign-in state holder before the dialog closes.
 */
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include "app/services/StationHelpers.h"
#include "data/SharedPref.h"
#include "utils/ScreenInterface.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/widgets/RouteAwait.h"

OverridePreviousStateValidationCmtPopup::OverridePreviousStateValidationCmtPopup(
    QWidget* window, OverrideReasonArgs args, std::shared_ptr<PopupHandle> beneath)
    : ReasonTemplatesDialog(window, QStringLiteral("Skip Previous State Validation"),
                            &LoginLoadedState::previousStateValidationCmts),
      m_args(std::move(args)), m_beneath(std::move(beneath))
{
    setObjectName(QStringLiteral("overridePreviousStateValidationCmtPopup"));
    // Requests the templates for this organisation; the base class was given the member of the
    // loaded state to read them from. Uses m_args, as `args` has been moved from.
    loginBloc().add(PreviousStateValidationCmtsEvent{m_args.labOrgId});
}

QCoro::Task<std::pair<bool, QString>>
OverridePreviousStateValidationCmtPopup::open(QWidget* window, OverrideReasonArgs args,
                                              std::shared_ptr<PopupHandle> beneath)
{
    auto* dialog = new OverridePreviousStateValidationCmtPopup(window, std::move(args), std::move(beneath));
    auto value = std::make_shared<QVariant>();
    // Connected before the route is shown, so no finish is missed. The value lives in shared
    // storage, so reading it after the await does not depend on the dialog still existing.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, value] { *value = dialog->value(); });
    dialog->showRoute();
    co_await routeFinished(dialog);
    co_return resultOf(*value);
}

std::pair<bool, QString> OverridePreviousStateValidationCmtPopup::resultOf(const QVariant& value)
{
    const QVariantList pair = value.toList();
    // Any other value, such as an invalid one, counts as not done with an empty reason.
    if (pair.size() != 2)
        return {false, QString()};
    return {pair.at(0).toBool(), pair.at(1).toString()};
}

QStringList OverridePreviousStateValidationCmtPopup::getAuditString() const
{
    return overrideaudit::auditTexts(m_args, reason(),
                                     SharedPref::instance().getWorkStationId().value_or(QString()));
}

void OverridePreviousStateValidationCmtPopup::onTapOfDoneBtn()
{
    // Ignores a press that arrives once the dialog is hidden, so it cannot record the override
    // again.
    if (!isVisible())
        return;
    const QString typed = reason();
    if (m_args.recordAudit) {
        // Stays empty unless the sign-in state is the loaded one, since the modules' configuration
        // is read from there.
        std::optional<QString> previousState;
        if (const auto* loaded = std::get_if<LoginLoadedState>(&loginBloc().state()))
            previousState = Utils::getPreviousState(m_args.moduleName, loaded->modulesJsonConfig);
        const auto event = overrideaudit::auditEvent(
            m_args, typed, SharedPref::instance().getWorkStationId().value_or(QString()), previousState);
        // No event may result; the dialog then still closes as done.
        if (event)
            loginBloc().add(*event);
    }
    closeWith(QVariantList{true, typed});
}

void OverridePreviousStateValidationCmtPopup::closeWithoutDone()
{
    if (!isVisible())
        return;
    closeWith(QVariantList{false, QString()});
    // Closed after this dialog, and only if the caller passed a handle, which is optional.
    if (!m_args.closeOnlySelf && m_beneath)
        m_beneath->close();
}

#include "moc_OverridePreviousStateValidationCmtPopup.cpp"
