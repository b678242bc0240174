#pragma once

// The QA or flags checklist of a case, drawn from QABloc; every gesture becomes one of its events.

#include "view/qa_flags/bloc/QABlocStates.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QABloc;
class QACommentPopup;
class QAOthersField;
class QASearchContainer;
class QATile;
class QLabel;
class QVBoxLayout;

class QAView : public QWidget {
    Q_OBJECT
public:
    // `panelType` is "qa" or "flags".
    QAView(qint64 caseId, QString panelType, QWidget* parent = nullptr);
    ~QAView() override;

    qint64 caseId() const { return m_caseId; }
    QString panelType() const { return m_panelType; }

    QList<QATile*> tiles() const { return m_tiles; }
    QList<QAOthersField*> othersFields() const { return m_others; }
    QASearchContainer* searchBox() const { return m_search; }
    QACommentPopup* commentPopup() const { return m_popup; }

private:
    void render();
    void rebuild(const QAState& state);
    void refresh(const QALoadedState& state);
    QWidget* categoryBlock(const QualityAttributeCategory& category, int categoryIndex, bool first,
                           const QALoadedState& state);
    void openCommentPopup(int categoryIndex, int itemIndex, const QualityAttributeItem& item);
    static QString structureOf(const QAState& state);

    QABloc& m_bloc;
    const qint64 m_caseId;
    const QString m_panelType;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QASearchContainer* m_search;
    QList<QATile*> m_tiles;
    QList<QAOthersField*> m_others;
    QPointer<QACommentPopup> m_popup;
    QString m_structure;
};

// The view state's static helpers.
struct QAViewState {
    // The action bar the stations place under the QA and flags pages; it follows QABloc.
    static QWidget* buildActionButtons(QWidget* parent = nullptr);
};
