#pragma once

// Parts the selection and detail dialogs share: the blue title bar with its round close button,
// the thin blue scroll bar and the filled action button.

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace DialogParts {

// A round close button: a filled circle, an optional ring and a white cross.
QToolButton* roundCloseButton(int diameter, int ringWidth, QWidget* parent);
// The blue title bar with rounded top corners: the title centred in white, the close button at
// the right and a blank of the same width at the left.
QWidget* titleBar(const QString& title, QToolButton* closeButton, int pointSize, int radius, QWidget* parent,
                  int horizontalPadding = 20, int verticalPadding = 16);
// Style sheet of a thin scroll bar (blue thumb, light-blue track) for a scroll area.
QString thinScrollBarStyle(int thickness = 6);
// A magnifier drawn in the hint grey, with a thin separator after it, for search fields.
QIcon searchIcon(int size = 20);
// Paints a scroll area's content (named by its object name) white, the panel's own background.
void whiteBackground(QWidget* content);
// A filled action button: white semi-bold text on blue, grey when disabled.
QPushButton* actionButton(const QString& label, QWidget* parent);
// The card of a dialog's panel: white, a thin light-blue border, rounded corners and a soft
// shadow, so it stands off the white barrier behind it. The panel needs an object name.
void cardLook(QWidget* panel, int radius = 12);

} // namespace DialogParts
