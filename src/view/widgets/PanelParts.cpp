/*
 * Sets up a panel's scrolling column, empties a layout before a rebuild and fills a column with an
 * error message. The content widget handed back by scrollingColumn can serve as the parent of the
 * rows added to its column.
 */
#include "view/widgets/PanelParts.h"

#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PanelParts {

QVBoxLayout* scrollingColumn(QWidget* panel, int spacing, QWidget*& content)
{
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

void clearLater(QLayout* layout)
{
    // takeAt gives up ownership of the item and returns null once the layout is empty, which ends
    // the loop. Deleting a widget's item leaves the widget alive, hence the separate deleteLater.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

void addLoadError(QVBoxLayout* column, const QString& message, const QString& objectName, QWidget* content)
{
    column->addSpacing(182);
    auto* label = new QLabel(message, content);
    label->setObjectName(objectName);
    label->setFont(Utils::pixelFont(24, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::messageRed.name()));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
}

} // namespace PanelParts
