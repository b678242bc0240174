#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>

class CasetagsBloc;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Every tag value of the organisation, the case's active ones coloured; a tap switches a value,
// Save sends the changes. It blocks scans until it closes.
class CaseTagsView : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QString kChangesDiscarded = QStringLiteral("Changes Discarded");

    CaseTagsView(QWidget* window, qint64 caseId);
    ~CaseTagsView() override;

    static CaseTagsView* open(QWidget* anyWidget, qint64 caseId);

    // The value with the keyboard highlight ("group|sub-group|value"), empty for none.
    QString highlightPath() const { return m_highlight; }

protected:
    void dismissRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void buildValues(const QJsonArray& organizationTags);
    void styleValues();
    void setHighlight(const QString& path);
    void focusFirstValue();
    void focusChanged(QWidget* now);
    void save();
    void closeDialog();

    CasetagsBloc& m_bloc;
    const qint64 m_caseId;
    QString m_highlight;
    bool m_saveRunning = false;
    std::optional<QJsonArray> m_builtFor;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QPushButton*> m_values; // display order
    QHash<QPushButton*, QString> m_paths;
    QPushButton* m_save = nullptr;
    QToolButton* m_close = nullptr;
};
