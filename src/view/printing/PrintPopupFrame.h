#pragma once

#include "utils/widgets/OverlayDialog.h"

#include <QCheckBox>
#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <functional>

class PrintingBloc;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A tappable line of plain text (labels may hold "&"), cut with an ellipsis when it is too long.
class TappableText : public QLabel {
    Q_OBJECT
public:
    explicit TappableText(QWidget* parent, const QString& objectName);
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize minimumSizeHint() const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The frame both print popups share: a white panel over a 70 % white veil that a tap beside it
// does not close, a title bar with the heading and a close icon, the popup's own body, and the
// "Print" button (its band stays when the button is hidden). Esc does not close it. The body is
// redrawn on every state of the printing state holder; Print is taken once.
class PrintPopupFrame : public OverlayDialog {
    Q_OBJECT
public:
    PrintPopupFrame(QWidget* window, PrintingBloc& bloc, const QString& heading, int maxWidth);

    QPushButton* printButton() const { return m_printButton; }

protected:
    // The layout the popup puts its body into, between title bar and Print.
    QVBoxLayout* body() const { return m_body; }
    // Redraws the body from the model; also decides whether Print shows.
    virtual void render() = 0;
    // Hands the choice on; `stillShown` tells, after any wait, whether the popup is still open.
    virtual void print(std::function<bool()> stillShown) = 0;

    void setPrintVisible(bool visible);
    // The list takes the height of its content, at most `cap`.
    static void fitList(QScrollArea* area, int cap);
    // A white list with the theme's thin scrollbar, always shown.
    static void styleList(QScrollArea* area);
    void setHeading(const QString& heading);
    PrintingBloc& bloc() const { return m_bloc; }
    // Closes after a print, if still open.
    void closeAfterPrint();
    // Waits for `printing` (the selection's print), then closes if `stillShown` still holds;
    // failures are logged under `logPrefix`.
    void closeWhenPrinted(QCoro::Task<bool> printing, std::function<bool()> stillShown,
                          const QString& logPrefix);
    // Ties a box and its text to entry `index` of the popup's selection (a print or magazine
    // selection): a click on either goes to the selection, then the body is redrawn.
    template <class Selection>
    void bindEntry(Selection& selection, int index, QCheckBox* check, TappableText* text)
    {
        connect(check, &QCheckBox::clicked, this, [this, &selection, index](bool checked) {
            selection.checkBoxOnChange(index, checked);
            render();
        });
        text->onTap = [this, &selection, index] {
            selection.textOnTap(index);
            render();
        };
    }
    // The same for the "select all" box and its text.
    template <class Selection> void bindSelectAll(Selection& selection, QCheckBox* check, TappableText* text)
    {
        connect(check, &QCheckBox::clicked, this, [this, &selection](bool checked) {
            selection.selectAllCheckBoxOnChange(checked);
            render();
        });
        text->onTap = [this, &selection] {
            selection.selectAllTextOnTap();
            render();
        };
    }

private:
    PrintingBloc& m_bloc;
    QLabel* m_heading = nullptr;
    QToolButton* m_closeButton = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_printButton = nullptr;
    bool m_printTaken = false;
};
