#pragma once

// Parts the case panels share: the frameless scroll area a panel rebuilds its content in, the
// emptying of a list before it is rebuilt and the message a panel shows when its load failed.

#include <QString>

class QLayout;
class QVBoxLayout;
class QWidget;

namespace PanelParts {

// Fills `panel` with a frameless, resizing scroll area around a content widget (20 margins,
// `spacing` between rows); returns the content's column and hands the content back in `content`.
QVBoxLayout* scrollingColumn(QWidget* panel, int spacing, QWidget*& content);
// Empties a layout that is about to be rebuilt: its widgets are deleted later, from the event
// loop, every other item at once.
void clearLater(QLayout* layout);
// The failed-load message in place of a panel's content: red, bold and centred, lower down.
void addLoadError(QVBoxLayout* column, const QString& message, const QString& objectName, QWidget* content);

} // namespace PanelParts
