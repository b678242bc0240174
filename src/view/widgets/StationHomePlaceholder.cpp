/*
 * Shows a simple station home in one column: a title, the station's device settings form and a
 * button that leaves for station selection. The widgets are children of the placeholder and are
 * deleted with it.
 */
#include "view/widgets/StationHomePlaceholder.h"

#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/widgets/DeviceSettingsWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StationHomePlaceholder::StationHomePlaceholder(ModuleName station, QWidget* parent) : QWidget(parent)
{
    setObjectName(ModuleNames::name(station) + QStringLiteral("HomePlaceholder"));
    auto* column = new QVBoxLayout(this);
    // The title is derived from the settings heading by swapping the word: a heading "A Settings"
    // would become "A Home", and one without "Settings" stays as it is.
    auto* title = new QLabel(DeviceSettingsWidget::getModulename(station).replace(QStringLiteral("Settings"),
                                                                                  QStringLiteral("Home")),
                             this);
    title->setObjectName(QStringLiteral("stationHomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 24pt; font-weight: 700; color: #005A9E;"));
    column->addWidget(title);
    auto* settings = new DeviceSettingsWidget(false, station, this);
    // Stretch 1 gives the form the spare height.
    column->addWidget(settings, 1);
    auto* select = new QPushButton(QStringLiteral("Select Process"), this);
    select->setObjectName(QStringLiteral("stationHomeSelectProcess"));
    connect(select, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({Routes::selectProcess, RouteRequest::Mode::replace, {}});
    });
    column->addWidget(select, 0, Qt::AlignHCenter);
}
