/*
 * Asks for a free-text reason in the shared template dialog and hands it to an awaiting caller.
 * Construction requests the templates for one organisation; open() then shows the route, waits for
 * it to finish and turns its closing value into an optional string.
 */
#include "view/widgets/RedoEmbeddingCmtsPopup.h"

#include "view/login/bloc/LoginBloc.h"
#include "view/widgets/RouteAwait.h"

RedoEmbeddingCmtsPopup::RedoEmbeddingCmtsPopup(QWidget* window, const QString& labOrgId)
    : ReasonTemplatesDialog(window, QStringLiteral("Re-embedding Reason"),
                            &LoginLoadedState::redoEmbeddingCmts)
{
    setObjectName(QStringLiteral("redoEmbeddingCmtsPopup"));
    loginBloc().add(RedoEmbeddingCmtsEvent{labOrgId});
}

QCoro::Task<std::optional<QString>> RedoEmbeddingCmtsPopup::open(QWidget* window, QString labOrgId)
{
    auto* dialog = new RedoEmbeddingCmtsPopup(window, labOrgId);
    auto value = std::make_shared<QVariant>();
    // The value is copied while the dialog still exists, because it may be deleted before the
    // coroutine resumes.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, value] { *value = dialog->value(); });
    dialog->showRoute();
    co_await routeFinished(dialog);
    const QVariantList pair = value->toList();
    if (pair.size() != 2 || !pair.at(0).toBool())
        co_return std::nullopt;
    co_return pair.at(1).toString();
}

void RedoEmbeddingCmtsPopup::onTapOfDoneBtn()
{
    if (isVisible())
        closeWith(QVariantList{true, reason()});
}

void RedoEmbeddingCmtsPopup::closeWithoutDone()
{
    closeWith();
}

#include "moc_RedoEmbeddingCmtsPopup.cpp"
