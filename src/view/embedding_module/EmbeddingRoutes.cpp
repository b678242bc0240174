#include "app/Stations.h"
#include "utils/Routes.h"
#include "view/embedding_module/embedding/EmbeddingView.h"
#include "view/embedding_module/embedding_home/EmbeddingHomeView.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerEmbeddingRoutes()
{
    // The embedding station's own home and its case screen.
    Navigator::registerRoute(Routes::embeddingHome, [](const QVariantMap&) { return new EmbeddingHomeView; });
    Navigator::registerRoute(Routes::embedding, [](const QVariantMap& args) {
        return new EmbeddingView(
            AccountCaseTypeConfig::tryFromJson(args.value(Routes::accountCaseTypeConfigArg).toString())
                .value_or(AccountCaseTypeConfig{}),
            args.value(Routes::showCompletedMessageArg).toBool(),
            args.value(Routes::redoEmbeddingArg).toBool(),
            args.value(Routes::redoEmbeddingReasonArg).toString());
    });
}
