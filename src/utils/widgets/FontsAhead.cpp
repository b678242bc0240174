#include "utils/widgets/FontsAhead.h"

#include <QFontMetrics>
#include <QSet>

namespace Utils {

void loadFontsAhead(const QList<QFont>& fonts)
{
    static const QString sample = [] {
        QString s;
        for (char16_t c = 0x21; c < 0x7f; ++c)
            s += QChar(c);
        return s;
    }();
    // Once per font: it stays in the cache, and a home shown again need not go over it.
    static QSet<QString> loaded;
    for (const QFont& font : fonts) {
        if (loaded.contains(font.key()))
            continue;
        loaded.insert(font.key());
        QFontMetrics(font).boundingRect(sample);
    }
}

} // namespace Utils
