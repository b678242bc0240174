#pragma once

// The embedding form: laid out from the case type's configuration for the embedding station,
// with the comment field, the cassette card and the read-only rows.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/FormFieldSetting.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

// The cassette card: its title, the components of its children, and (later) the re-embedding
// section below them.
class CassetteDetailsCard : public QWidget {
    Q_OBJECT
public:
    CassetteDetailsCard(FormFieldSetting field, QList<QWidget*> children, bool redoEmbedding,
                        QWidget* parent = nullptr);

private:
    void render();

    FormFieldSetting m_field;
    bool m_redoEmbedding = false;
    QLabel* m_title = nullptr;
};

class EmbeddingAreaWidgetState : public QWidget {
    Q_OBJECT
public:
    EmbeddingAreaWidgetState(AccountCaseTypeConfig accountCaseTypeConfig, bool redoEmbedding,
                             QWidget* parent = nullptr);

    // The component of one field, by its type; nullptr for the types the form leaves empty.
    QWidget* componentFor(const FormFieldSetting& field, QWidget* parent);

private:
    void build();

    AccountCaseTypeConfig m_config;
    bool m_redoEmbedding = false;
    QHBoxLayout* m_columns = nullptr;
};
