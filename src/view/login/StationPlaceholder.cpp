/*
 * Builds a page that holds one large centred title and takes its object name from the route, so
 * that pages of different routes can be told apart.
 */
#include "view/login/StationPlaceholder.h"

#include "view/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

StationPlaceholder::StationPlaceholder(const QString& route, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(route + QStringLiteral("Placeholder"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("stationPlaceholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Theme::font(28, QFont::DemiBold));
    layout->addWidget(label);
}
