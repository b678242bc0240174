#pragma once

// The validation popup of a failed bulk slide, opened by the card's failed button: the slide's
// messages, a re-scan field for a barcode mismatch, and a button per action the verdict offers.
// BulkValidationActions holds what each action does from the card's side.

#include "data/models/CaseAssemblyValidationModels.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <functional>

class QLineEdit;

struct BulkValidationPopUpActions {
    std::function<void()> assign;
    std::function<void()> ignore;
    std::function<void()> isolate;
    std::function<void()> remove;
    std::function<void()> override;
    std::function<void(QString)> rescan; // only for a barcode mismatch
};

class BulkModeValidationPopUp : public OverlayDialog {
    Q_OBJECT
public:
    // Opens beside `anchorRect` of `anchor` (its whole rect when none is given).
    BulkModeValidationPopUp(QWidget* window, const ValidationResultModal& verdict,
                            BulkValidationPopUpActions actions, QWidget* anchor, QRect anchorRect = {});
    ~BulkModeValidationPopUp() override;

    QLineEdit* rescanField() const { return m_rescan; }

protected:
    void dismissRequested() override { closeRoute(); }

private:
    void run(const std::function<void()>& action);

    BulkValidationPopUpActions m_actions;
    QLineEdit* m_rescan = nullptr;
};

// The card's side of the popup: opening it for a record and each action's handling.
class BulkValidationActions {
public:
    // Opens the popup of `record` with its verdict (bulkvalidation::verdictFor of the state the
    // card was drawn from) beside `anchorRect` of `anchor` (the failed button the list paints).
    // `screen` is the bulk screen: an action that waits goes on only while it and the record are
    // still shown.
    static BulkModeValidationPopUp* showValidationPopUp(const BulkEntry& record, QWidget* anchor,
                                                        const ValidationResultModal& verdict, QWidget* screen,
                                                        QRect anchorRect = {});

    static void ignore(const BulkEntry& record);
    static void remove(const BulkEntry& record);
    static QCoro::Task<> overridePreviousState(BulkEntry record, QPointer<QWidget> screen);
    static QCoro::Task<> isolate(BulkEntry record, QPointer<QWidget> screen);
    static QCoro::Task<> assign(BulkEntry record, QPointer<QWidget> screen);
    static void rescan(const QString& text, const BulkEntry& record);

    // The wait between the case read and the assignment request (tests shorten it).
    static inline int assignDelayMs = 500;
};
