/*
 * Builds a simple page in its constructor: a title, the open cassette's label, a note about its
 * embedding status and a button that leaves. The content is read once from the home state, so a
 * later change of the current cassette does not reach a page that is already up. The button and
 * the back action share one leave function, which pops the route.
 */
#include "view/embedding_module/embedding/EmbeddingViewStandIn.h"

#include "app/CorvaLog.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmbeddingViewStandIn::EmbeddingViewStandIn(bool showCompletedMessage, bool redoEmbedding,
                                           const QString& redoEmbeddingReason, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("embeddingPlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    const auto* home = CorvaLog::current().get<EmbeddingHomeBloc>().loaded();
    // The cassette is copied out of the state, and an empty one is used while the home is not
    // loaded, so the labels below need no null check.
    const CassetteDetailsModel cassette = home ? home->currentCassette : CassetteDetailsModel::empty();

    auto* title = new QLabel(QStringLiteral("Embedding"), this);
    title->setObjectName(QStringLiteral("embeddingPlaceholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 28px; font-weight: 600; color: %1;").arg(Theme::brandBlue.name()));
    column->addWidget(title);
    auto* name = new QLabel(QStringLiteral("Cassette %1 (%2)")
                                .arg(EmbeddingHomeRules::tileLabel(cassette), cassette.cassetteLableId),
                            this);
    name->setObjectName(QStringLiteral("embeddingPlaceholderCassette"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-size: 20px;"));
    column->addWidget(name);
    QString note;
    // Re-embedding wins over the completed message when both flags are set. With neither, the note
    // stays empty and its label is still added.
    if (redoEmbedding)
        note = QStringLiteral("Re-embedding: %1").arg(redoEmbeddingReason);
    else if (showCompletedMessage && cassette.embeddingStatus)
        note = QStringLiteral("Embedding is already completed for this material.");
    auto* detail = new QLabel(note, this);
    detail->setObjectName(QStringLiteral("embeddingPlaceholderNote"));
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    auto* back = new QPushButton(QStringLiteral("Home"), this);
    back->setObjectName(QStringLiteral("embeddingPlaceholderHome"));
    back->setFixedWidth(120);
    // Back to the home it was opened over.
    const auto leave = [] { Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}}); };
    // The lambda captures nothing, so it stays valid however long the connection and the back
    // action keep it.
    connect(back, &QPushButton::clicked, this, leave);
    column->addWidget(back, 0, Qt::AlignCenter);
    installBackAction(this, leave);
}
