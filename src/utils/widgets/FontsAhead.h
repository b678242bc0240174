#pragma once

#include <QFont>
#include <QList>

namespace Utils {

// Loads each font and the measures of its printable ASCII glyphs while a home waits for a scan:
// a screen's first layout then finds them in the font cache instead of loading the font files
// and glyphs one by one. The glyphs' pictures are left to the first paint: holding them for
// every size would cost the home a megabyte or more.
void loadFontsAhead(const QList<QFont>& fonts);

} // namespace Utils
