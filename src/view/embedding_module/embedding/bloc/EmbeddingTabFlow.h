#pragma once

// The embedding screen's bottom-bar tabs: what each tab's action sends, what counts as unsaved
// work when a tab is left, the question asked then and what each answer does.

#include "view/embedding_module/embedding/bloc/EmbeddingService.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class CorvaLog;

class EmbeddingTabFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttachmentsTab = 6;
    static inline const QString kUserError =
        QStringLiteral("Error getting user details in embedding bottom nav: ");

    EmbeddingTabFlow(CorvaLog& composition, EmbeddingScreenContext context, QObject* parent = nullptr);

    // A QA edit, a form edit or a file not yet uploaded.
    bool hasUnsavedWork() const;
    // The question asked on leaving tab `shown` (the save question keeps its trailing blank).
    static QString question(int shown);

    // A tap on tab `index` while tab `shown` is open; the screen's redo flag and reason reload the
    // form tab.
    QCoro::Task<> tap(int index, int shown, bool redoEmbedding, QString redoEmbeddingReason);

    // The tab's action alone.
    QCoro::Task<> runAction(int index, int shown, bool redoEmbedding, QString redoEmbeddingReason);

private:
    // Saves every dirty part; true when all of them were saved.
    QCoro::Task<bool> saveDirty();

    CorvaLog& m_c;
    EmbeddingScreenContext m_context;
};
