#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace Utils {

// A style sheet reads a widget's properties only when the widget is polished: one already polished
// is polished again, and a frame is told, so it takes its new border width. One not yet polished
// takes the sheet as it shows.
inline void restyle(QWidget* widget)
{
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changed);
    widget->update();
}

// Sets a property a style sheet selects on and restyles the widget, only when the value changes.
// Returns whether it changed.
inline bool setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (widget->property(name) == value)
        return false;
    widget->setProperty(name, value);
    restyle(widget);
    return true;
}

} // namespace Utils
