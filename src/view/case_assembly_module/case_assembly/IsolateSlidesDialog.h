#pragma once

// "Isolate Slides": the reason (typed or built from the organisation's templates) and the
// slides it applies to; "Isolate", or "Unassign and Isolate" when the case has a pathologist.

#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"

#include <QSet>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct IsolateSlidesConfig {
    isolation::SlideGroups slideGroups;
    qint64 pathAccountId = 0;
    qint64 pathologistId = 0;
    QString pathologistName;
    QString caseStatus;
    std::function<void(QString reason)> isolateCallback; // package slides: hands the reason back
    std::optional<BulkEntry> bulkItem;
    bool bulk = false;
    QSet<qint64> bulkVerifiedMaterialIds; // bulk: the slides of the bulk verified list
};

class IsolateSlidesDialog : public OverlayDialog {
    Q_OBJECT
public:
    IsolateSlidesDialog(QWidget* window, IsolateSlidesConfig config);
    static IsolateSlidesDialog* open(QWidget* anchor, IsolateSlidesConfig config);

private:
    void redrawButtons();
    void redrawChips();
    void toggleChip(qint64 id, const QString& description);
    void submit(bool unassign);

    IsolateSlidesConfig m_config;
    QSet<qint64> m_selected;
    QPlainTextEdit* m_reason = nullptr;
    QWidget* m_chips = nullptr;
    QPushButton* m_isolate = nullptr;
    QPushButton* m_unassign = nullptr;
};
