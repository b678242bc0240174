#include "view/widgets/PadDialog.h"

#include "view/shell/Theme.h"

#include <QTimer>
#include <QVBoxLayout>

PadDialog::PadDialog(QWidget* window, PadContent* content) : KeyedRoute(window), m_content(content)
{
    setObjectName(QStringLiteral("padDialog"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("padDialogPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#padDialogPanel { background: %1; border-radius: 10px; }")
                             .arg(Theme::brandBlue.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    connect(content, &PadContent::closeRequested, this, [this](const QVariant& value) { closeWith(value); });
}

void PadDialog::showEvent(QShowEvent* event)
{
    KeyedRoute::showEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    // After the first frame, as the field takes the focus once the route is active.
    // After the first frame; the new route is made the active window first, as a click that opened
    // it may leave the route beneath active.
    QTimer::singleShot(0, m_content, [this] {
        activateWindow();
        m_content->takeFirstFocus();
    });
}

bool PadDialog::handleKey(QKeyEvent* event)
{
    return m_content->handleKey(event);
}

void PadDialog::focusMovedToNothing()
{
    m_content->focusMovedToNothing();
}

#include "moc_PadDialog.cpp"
