#pragma once

// The failed chip of the bulk screen's header: "Failed" with the count of failed slides and,
// when there are any, an arrow that opens the list of failure categories under the chip.

#include <QPointer>
#include <QWidget>
#include <functional>

class CaseAssemblyBulkBloc;
class OverlayDialog;
class QLabel;
class QLineEdit;
class QToolButton;

class BulkModeFailedDropdown : public QWidget {
    Q_OBJECT
public:
    // `onChipTap` runs for a tap on the chip outside its arrow (the screen's tab change).
    BulkModeFailedDropdown(CaseAssemblyBulkBloc& bloc, QLineEdit* search, std::function<void()> onChipTap,
                           QWidget* parent = nullptr);
    ~BulkModeFailedDropdown() override;

    bool isListOpen() const { return m_list != nullptr; }
    OverlayDialog* list() const { return m_list; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void toggle();
    void showList();
    void fillList();
    void removeList();

    CaseAssemblyBulkBloc& m_bloc;
    QPointer<QLineEdit> m_search;
    std::function<void()> m_onChipTap;
    QLabel* m_badge = nullptr;
    QWidget* m_divider = nullptr;
    QToolButton* m_arrow = nullptr;
    QPointer<OverlayDialog> m_list;
    bool m_drawn = false;
    bool m_drawnCurrent = false;
    bool m_drawnOpen = false;
};
