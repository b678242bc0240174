#pragma once

#include "utils/widgets/OverlayDialog.h"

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

private:
    PrintingBloc& m_bloc;
    QLabel* m_heading = nullptr;
    QToolButton* m_closeButton = nullptr;
    QVBoxLayout* m_body = nullptr;
    QPushButton* m_printButton = nullptr;
    bool m_printTaken = false;
};
