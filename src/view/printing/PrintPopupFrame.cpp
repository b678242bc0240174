/*
 * Builds the shared shell of the print popups and carries a click on Print through to the closing
 * of the popup. A subclass fills body() and implements render() and print(); render() runs again
 * on each stateChanged of the bloc. A click on Print hands print() a check on whether the popup is
 * still shown, and closeWhenPrinted() awaits the print task before the route closes as accepted. A
 * subclass has to build its widgets before it causes a state change, because render() touches
 * them.
 */
#include "view/printing/PrintPopupFrame.h"

#include "utils/Async.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/printing/bloc/PrintingBloc.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

TappableText::TappableText(QWidget* parent, const QString& objectName) : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFont(Utils::pixelFont(16));
}

// Replaces QLabel's own painting, so an alignment set on the label has no effect. drawText gets no
// mnemonic flag, which leaves an "&" visible, and the cut is made at each paint, so text() still
// returns the full wording.
void TappableText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// QLabel would ask for the full width of its line; 24 pixels let a layout shrink the label, and
// paintEvent then shortens the text.
QSize TappableText::minimumSizeHint() const
{
    return {24, fontMetrics().height() + 4};
}

// Acts on a release inside the label, so a press dragged off it does nothing. onTap is empty until
// a popup binds it, hence the test.
void TappableText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
        onTap();
}

// Needs a widget already set on the area. A content height of 500 with a cap of 322 gives a list
// of 322 pixels that scrolls; a content height of 90 gives 90.
void PrintPopupFrame::fitList(QScrollArea* area, int cap)
{
    area->widget()->adjustSize();
    area->setFixedHeight(std::min(area->widget()->sizeHint().height(), cap));
}

void PrintPopupFrame::styleList(QScrollArea* area)
{
    // The content follows the viewport's width, so the horizontal bar can stay off; the vertical
    // one appears when the content is higher than the area.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette white = area->widget()->palette();
    white.setColor(QPalette::Window, Qt::white);
    area->widget()->setPalette(white);
    area->widget()->setAutoFillBackground(true);
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 6px; background: %1; border-radius: 3px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(Theme::lightBlue.name(), Theme::borderBlue.name()));
}

PrintPopupFrame::PrintPopupFrame(QWidget* window, PrintingBloc& bloc, const QString& heading, int maxWidth)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_bloc(bloc)
{
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("printPopupPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#printPopupPanel { background: white; border: 1px solid %1;"
                                        " border-radius: 12px; }")
                             .arg(Theme::borderBlue.name()));
    QWidget* host = OverlayDialog::hostWindow(window);
    const int windowWidth = host ? host->width() : 1280;
    // Leaves 80 pixels of the window free, within limits: with a maxWidth of 560, a window of 1280
    // gives 560, one of 600 gives 520 and one of 300 gives 320.
    frame->setFixedWidth(std::min(maxWidth, std::max(320, windowWidth - 80)));

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(24, 16, 24, 20);
    outer->setSpacing(12);

    auto* titleBar = new QHBoxLayout;
    m_heading = new QLabel(heading, frame);
    m_heading->setObjectName(QStringLiteral("printHeading"));
    m_heading->setFont(Utils::pixelFont(20, QFont::DemiBold));
    m_heading->setAlignment(Qt::AlignCenter);
    m_closeButton = new QToolButton(frame);
    m_closeButton->setObjectName(QStringLiteral("printCloseButton"));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/assets/common/cancel_filled.svg")));
    m_closeButton->setIconSize(QSize(24, 24));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeRoute(QDialog::Rejected); });
    // Offsets the close button on the right, so the centred heading stays near the middle of the
    // panel.
    titleBar->addSpacing(28);
    titleBar->addWidget(m_heading, 1);
    titleBar->addWidget(m_closeButton);
    outer->addLayout(titleBar);

    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    outer->addLayout(m_body, 1);

    m_printButton = new QPushButton(QStringLiteral("Print"), frame);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setFixedHeight(40);
    m_printButton->setMinimumWidth(140);
    m_printButton->setCursor(Qt::PointingHandCursor);
    m_printButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                       " font-weight: 600; }"
                       "QPushButton:disabled { background: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(Theme::brandBlue.name(), Theme::grey.name(), Theme::borderBlue.name()));
    QSizePolicy keep = m_printButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the band stays when Print is not offered
    m_printButton->setSizePolicy(keep);
    connect(m_printButton, &QPushButton::clicked, this, [this] {
        // print() may wait, and a second click in that time would start a second print. The flag
        // is not set back afterwards.
        if (m_printTaken)
            return;
        m_printTaken = true;
        m_printButton->setEnabled(false);
        // The check is called after waits, when the popup may already be deleted, so it tests a
        // QPointer before it asks isVisible().
        QPointer<PrintPopupFrame> self(this);
        print([self] { return self && self->isVisible(); });
    });
    outer->addWidget(m_printButton, 0, Qt::AlignHCenter);

    // render() is pure virtual at this level, so the constructor only connects it and leaves the
    // first call to the subclass. With `this` as context the connection ends with the popup.
    connect(&m_bloc, &BlocBase::stateChanged, this, [this] { render(); });
}

void PrintPopupFrame::setPrintVisible(bool visible)
{
    m_printButton->setVisible(visible);
}

void PrintPopupFrame::setHeading(const QString& heading)
{
    m_heading->setText(heading);
}

void PrintPopupFrame::closeAfterPrint()
{
    if (isVisible())
        closeRoute(QDialog::Accepted);
}

void PrintPopupFrame::closeWhenPrinted(QCoro::Task<bool> printing, std::function<bool()> stillShown,
                                       const QString& logPrefix)
{
    QPointer<PrintPopupFrame> self(this);
    // The lambda is a coroutine: captures would die with the temporary lambda object, while
    // parameters live in the coroutine's own frame. What is needed after the wait is therefore
    // passed as a parameter.
    detach(
        [](QPointer<PrintPopupFrame> self, QCoro::Task<bool> printing,
           std::function<bool()> shown) -> QCoro::Task<> {
            // The bool result is not looked at, so the popup closes after false as well as after
            // true. An exception leaves the coroutine here, before the close.
            co_await std::move(printing);
            if (self && shown())
                self->closeAfterPrint();
        }(self, std::move(printing), std::move(stillShown)),
        logPrefix);
}

#include "moc_PrintPopupFrame.cpp"
