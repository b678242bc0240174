#pragma once

#include "utils/widgets/ThemeValues.h"

#include <QString>

class QApplication;

// The application's colours, fonts and shared style-sheet fragments, in one place.
namespace Theme {

// Light palette and the base style sheet of the whole application.
void apply(QApplication& app);

// "Quorvex+" with its last part in orange, as rich text.
QString productNameHtml();

} // namespace Theme
