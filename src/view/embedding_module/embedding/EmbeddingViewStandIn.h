#pragma once

// The embedding screen's place until the screen itself exists: it names the cassette that is
// open (the home state's current cassette) and returns to the home.

#include <QWidget>

class EmbeddingViewStandIn : public QWidget {
    Q_OBJECT
public:
    EmbeddingViewStandIn(bool showCompletedMessage, bool redoEmbedding, const QString& redoEmbeddingReason,
                         QWidget* parent = nullptr);
};
