#pragma once

// The "Current Scans" panel that a scan in the bulk screen opens: the last slide and its case, a
// scan field for the next slides of that case, and a countdown that hands the scans over to
// verification 5 seconds after the last new slide. A tap on the barrier hands them over as
// "Next" does, so no scan waits unseen.

#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QPointer>
#include <QTimer>

class QLineEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CurrentBulkScanOverlay : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Current Scans");

    // `tickMs` is the countdown's second; tests drive tick() themselves with a long one.
    CurrentBulkScanOverlay(QWidget* window, CaseAssemblyBulkBloc& bloc,
                           std::function<void(BulkScanType)> onClose, int tickMs);
    ~CurrentBulkScanOverlay() override;

    int remainingSeconds() const { return m_remaining; }
    // Handed its scans over (countdown, "Next", a barrier tap) and on its way out.
    bool isClosing() const { return m_done; }
    void tick();
    void next();
    // "Accession #: " shows the accession up to its first blank.
    static QString accessionShown(const QString& accession);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dismissRequested() override { next(); }

private:
    void restart();
    void finish(BulkScanType reason);
    void onState();
    void render();
    void showSeconds();

    CaseAssemblyBulkBloc& m_bloc;
    std::function<void(BulkScanType)> m_onClose;
    QTimer m_timer;
    int m_remaining = 5;
    QString m_lastLabel;
    qint64 m_lastCase = 0;
    bool m_done = false;
    QLineEdit* m_field = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_seconds = nullptr; // the countdown inside "Next"
};

// The controller the bulk screen installs into the state holder while it is shown.
class CurrentBulkScanOverlayOpener final : public CurrentBulkScanOverlayController {
public:
    CurrentBulkScanOverlayOpener(QWidget* anchor, CaseAssemblyBulkBloc& bloc) : m_anchor(anchor), m_bloc(bloc)
    {
    }
    void open(std::function<void(BulkScanType)> onClose) override;
    void dismiss() override;
    bool isOpen() const override { return m_current && !m_current->isClosing(); }
    CurrentBulkScanOverlay* current() const { return m_current; }
    static inline int tickMs = 1000;

private:
    QPointer<QWidget> m_anchor;
    CaseAssemblyBulkBloc& m_bloc;
    QPointer<CurrentBulkScanOverlay> m_current;
};
