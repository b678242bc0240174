#pragma once

#include "view/microtomy_module/bloc/AddOrEditSlidesViewState.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class BarcodeKeyboardListener;
class MicrotomyAreaBloc;
class SlideCommentsTextField;
namespace microtomyparts {
class ElidedLabel;
}

// "Edit Slide": one slide's level info, storage location and comments, and for a reconciled slide
// the unstained slide it was reconciled with (another can be scanned in, or the slide replaced).
// Reached by the route Routes::microtomyAddOrEditSlide with the SlideModel in Routes::slideArg.
class AddOrEditSlidesView : public QWidget {
    Q_OBJECT
public:
    explicit AddOrEditSlidesView(SlideModel slide, QWidget* parent = nullptr);
    ~AddOrEditSlidesView() override;

    // Pushes the page for a slide (the slide list's edit button).
    static void open(const SlideModel& slide);

    const AddOrEditSlidesViewState& viewState() const { return m_state; }
    // A code from the scanner, through the page's gate.
    void handleBarcodeScan(const QString& code);
    QCoro::Task<> saveSlide();

private:
    void render();
    void refreshSave();
    void askReplace();
    bool acceptsScans() const;

    MicrotomyAreaBloc& m_bloc;
    AddOrEditSlidesViewState m_state;
    QPushButton* m_save = nullptr;
    QWidget* m_body = nullptr;
    microtomyparts::ElidedLabel* m_panel = nullptr;
    microtomyparts::ElidedLabel* m_test = nullptr;
    QLineEdit* m_levelInfo = nullptr;
    QLineEdit* m_location = nullptr;
    QWidget* m_reconciledRow = nullptr;
    QLineEdit* m_reconciled = nullptr;
    QToolButton* m_editReconciled = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    SlideCommentsTextField* m_commentsField = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
    bool m_settingComments = false;
    bool m_busy = false;
};
