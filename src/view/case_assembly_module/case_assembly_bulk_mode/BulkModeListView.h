#pragma once

// The bulk screen's slide list (BulkModeListView): the records the screen shows as a list of
// painted cards, flat or in groups, with a scrollbar that is always visible. A tap on a card's
// digital switch marks the slide digital; a tap on its failed button opens the slide's
// validation popup. Changing the grouping scrolls back to the top.

#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <optional>

class BulkItemDelegate;
class BulkModeListModel;
class QPropertyAnimation;

class BulkModeListView : public QListView {
    Q_OBJECT
public:
    // `screen` is the bulk screen, which the validation popup's actions check is still shown.
    BulkModeListView(CaseAssemblyBulkBloc& bloc, QWidget* screen, QWidget* parent = nullptr);
    ~BulkModeListView() override;

    // Shows `records` of `state` (the verified list, or the failed slides on the failed tab).
    void showRecords(const QList<BulkEntry>& records, const CaseAssemblyBulkState& state);

    BulkModeListModel* listModel() const { return m_model; }
    BulkItemDelegate* itemDelegateOfCards() const { return m_delegate; }
    // In viewport coordinates; empty when the row has no such control.
    QRect failedButtonRect(int row) const;
    QRect switchRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Control { none, digitalSwitch, failedButton };
    Control controlAt(const QPoint& pos, int* row) const;
    void openValidationPopUp(int row);
    void animate();

    CaseAssemblyBulkBloc& m_bloc;
    QPointer<QWidget> m_screen;
    BulkModeListModel* m_model = nullptr;
    BulkItemDelegate* m_delegate = nullptr;
    std::optional<BulkListGroupBy> m_drawnGroup;
    QTimer m_animation;
    QPropertyAnimation* m_toTop = nullptr;
    QPersistentModelIndex m_pressed;
    Control m_pressedControl = Control::none;
};
