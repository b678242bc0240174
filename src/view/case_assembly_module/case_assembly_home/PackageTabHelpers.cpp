/*
 * Free functions that keep no state: some turn raw values into display text, some return style
 * sheet strings, and some build small widgets for the caller to place. labAccountId() reads the
 * stored laboratory afresh on each call, so a change of laboratory takes effect with the next
 * request. The widget builders take their object names from the caller, and clearHost() wipes the
 * names of discarded widgets so that a redraw can use them again at once.
 */
#include "view/case_assembly_module/case_assembly_home/PackageTabHelpers.h"

#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace packagetab {

QString shown(const QString& value)
{
    // Trimming serves only the test, and a real value comes back with its spaces: " Null " gives
    // "N/A", while " A1 " is returned unchanged.
    const QString t = value.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QStringLiteral("N/A")
                                                                                     : value;
}

// Null, undefined, arrays and objects give an empty string, which shown() would turn into "N/A".
QString cellText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

std::optional<qint64> labAccountId()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    try {
        const qint64 id = UserLocationModel::fromJson(*text).accountId;
        // An account id of 0 counts as no laboratory, so a caller that gets a value can rely on it
        // being non-zero.
        return id ? std::optional<qint64>(id) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QString pillStyle()
{
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                          " background: white; color: %2; }")
        .arg(ThemeColor::outlineGrey, ThemeColor::black);
}

// Both variants have the same border width and padding, so a button keeps its size when the choice
// changes. In the chosen one a single argument fills both %1 places.
QString choiceStyle(bool chosen)
{
    return chosen ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                   " border-radius: 4px; padding: 6px 12px; }")
                        .arg(ThemeColor::accentBlue)
                  : QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2;"
                                   " border-radius: 4px; padding: 6px 12px; }")
                        .arg(ThemeColor::readOnlyText, ThemeColor::outlineGrey);
}

QString tileStyle(const QString& background, const QString& text, bool semiBold)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                          " padding: 6px; font-weight: %4; }")
        .arg(background, text, ThemeColor::dividerGrey,
             semiBold ? QStringLiteral("600") : QStringLiteral("400"));
}

// Expects the alpha in the top byte and keeps it: 0x80FF0000 becomes "#80ff0000".
QString argbName(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

void clearHost(QWidget* host)
{
    // Hiding takes the old widgets off the screen at once, although deletion waits for the event
    // loop. Until then they are still children of the host, so their names and those of everything
    // inside them are cleared; a lookup by name would otherwise find the old widget instead of its
    // replacement.
    for (QWidget* w : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setObjectName(QString());
        for (QObject* inner : w->findChildren<QObject*>())
            inner->setObjectName(QString());
        w->deleteLater();
    }
}

QPushButton* sectionHeader(const QString& text, const QString& name, bool open, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setLayoutDirection(Qt::RightToLeft); // the arrow after the title
    // The arrow is chosen once, from the state passed in; clicking the header does not turn it.
    b->setIcon(QIcon(Utils::svgPixmap(open ? QStringLiteral("assets/common/arrow_up.svg")
                                           : QStringLiteral("assets/common/arrow_down.svg"),
                                      QSize(16, 16), Theme::darkGrey)));
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 600; padding: 4px; }"));
    return b;
}

QWidget* errorBox(const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // Restricted to this box by its id, because QLabel derives from QFrame and a plain QFrame rule
    // would also style the icon and the text.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }")
                           .arg(name, Theme::lightRed.name()));
    auto* h = new QHBoxLayout(box);
    auto* icon = new QLabel(box);
    icon->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/info.svg"), QSize(18, 18),
                                     QColor(ThemeColor::mandatoryRed)));
    h->addWidget(icon);
    auto* label = new QLabel(text, box);
    // The label can be found under the box's name plus "Text", so a box named "x" holds "xText".
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::mandatoryRed));
    h->addWidget(label, 1);
    box->hide();
    return box;
}

} // namespace packagetab
