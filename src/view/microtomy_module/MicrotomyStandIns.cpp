/*
 * Two plain widgets that work on the shared MicrotomyAreaBloc. The case widget asks the bloc to
 * load the open cassette again when it is built, and rewrites its two labels when the bloc's state
 * changes. The picker makes one button per cassette; a click pops the picker's route and hands the
 * cassette to the bloc, which carries the move on. The Home and Close buttons pop the current
 * route and tell the bloc nothing.
 */
#include "view/microtomy_module/MicrotomyStandIns.h"

#include "app/CorvaLog.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/shell/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MicrotomyViewStandIn::MicrotomyViewStandIn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("microtomyCaseStandIn"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    m_cassette = new QLabel(this);
    m_cassette->setObjectName(QStringLiteral("microtomyCaseCassette"));
    m_cassette->setFont(Theme::font(28, QFont::DemiBold));
    m_cassette->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::brandBlue));
    m_cassette->setAlignment(Qt::AlignCenter);
    column->addWidget(m_cassette);
    m_slides = new QLabel(this);
    m_slides->setObjectName(QStringLiteral("microtomyCaseSlides"));
    m_slides->setAlignment(Qt::AlignCenter);
    column->addWidget(m_slides);
    auto* back = new QPushButton(QStringLiteral("Home"), this);
    back->setObjectName(QStringLiteral("microtomyCaseHome"));
    connect(back, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    column->addWidget(back, 0, Qt::AlignHCenter);

    auto& bloc = CorvaLog::current().get<MicrotomyAreaBloc>();
    // Connected before the load is asked for below, so the changes that follow from it reach
    // render().
    connect(&bloc, &BlocBase::stateChanged, this, &MicrotomyViewStandIn::render);
    // Drawn once by hand: a state the bloc already holds sends no signal.
    render();
    if (const MicrotomyAreaLoaded* open = bloc.loaded())
        bloc.add(GetMicrotomyDetailsEvent{open->currentJar, true});
}

// A state that is neither loaded nor an error leaves both labels as they were, so the last texts
// stay. The error state carries its own cassette, which lets the name show without a loaded case.
// Three slides read "3 slides".
void MicrotomyViewStandIn::render()
{
    const auto& bloc = CorvaLog::current().get<MicrotomyAreaBloc>();
    if (const MicrotomyAreaLoaded* open = bloc.loaded()) {
        m_cassette->setText(QStringLiteral("Cassette ") + open->currentJar.cassetteLableId);
        m_slides->setText(QStringLiteral("%1 slides").arg(open->slides.size()));
    } else if (const auto* error = std::get_if<MicrotomyError>(&bloc.state())) {
        m_cassette->setText(QStringLiteral("Cassette ") + error->cassette.cassetteLableId);
        m_slides->setText(error->message);
    }
}

MicrotomyCassettePickerStandIn::MicrotomyCassettePickerStandIn(QList<MicrotomyCassetteInfoModel> cassettes,
                                                               bool isFromMicrotomyArea, QString from,
                                                               QWidget* parent)
    : QWidget(parent), m_isFromMicrotomyArea(isFromMicrotomyArea), m_from(std::move(from))
{
    setObjectName(QStringLiteral("microtomyPickerStandIn"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Select a cassette"), this);
    title->setFont(Theme::font(22, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);
    for (const MicrotomyCassetteInfoModel& cassette : cassettes) {
        auto* entry = new QPushButton(cassette.cassetteLableId, this);
        entry->setObjectName(QStringLiteral("microtomyPickerCassette"));
        // The cassette is captured by copy: the loop's reference points into the constructor's
        // parameter, which is gone by the time of the click.
        connect(entry, &QPushButton::clicked, this, [this, cassette] { choose(cassette); });
        column->addWidget(entry);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("microtomyPickerClose"));
    connect(close, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    column->addWidget(close, 0, Qt::AlignHCenter);
}

void MicrotomyCassettePickerStandIn::choose(const MicrotomyCassetteInfoModel& cassette)
{
    auto& bloc = CorvaLog::current().get<MicrotomyAreaBloc>();
    // Takes along where the picker was opened from, as the constructor received it.
    const GetJarDetailsEventMicrotomy event{cassette.cassetteLableId, m_isFromMicrotomyArea, m_from};
    // The picker leaves first; the move then opens the case screen from where the scan was.
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    // Not awaited: the click handler returns while the move may still be running. The list holds
    // just the chosen cassette, so there is nothing left to pick from.
    detach(bloc.finishMicrotomyOrNavigate(QList<MicrotomyCassetteInfoModel>{cassette}, event),
           QStringLiteral("Error opening the chosen cassette: "));
}
