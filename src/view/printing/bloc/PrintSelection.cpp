/*
 * Works the popup's rows directly on the lists inside the loaded printing state, with the station
 * name choosing jars, cassettes or slides. getPrintingMaterial sets the first selection, the
 * change handlers replace entries and then send an event so that a new state goes out, and
 * onTapOfPrint reads the flags back and passes the entries on. The row methods check the state and
 * the index before they touch a list. An unknown station has length 0, which keeps it out of the
 * branches that otherwise fall through to slides.
 */
#include "view/printing/bloc/PrintSelection.h"

#include "utils/Console.h"

#include <QPointer>

namespace {

// Only the first material detail decides. A cassette without details counts as not printed and so
// starts out selected; the empty check must stay in front of first().
bool cassettePrinted(const CaseMaterialInfoModel& cassette)
{
    return !cassette.materialDetails.isEmpty() &&
           cassette.materialDetails.first().printStatus == PrintSelection::kPrinted;
}

} // namespace

// Lower case is needed because the station constants are compared exactly: "Grossing" would match
// none of them.
PrintSelection::PrintSelection(QString from, PrintingBloc& bloc, PrintStations& stations)
    : m_from(std::move(from).toLower()), m_bloc(bloc), m_stations(stations)
{
}

void PrintSelection::getPrintingMaterial()
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state)
        return;
    if (m_from == kVerification) {
        for (auto& jar : *state->jars)
            jar = jar.copyWith({.isJarSelected = !jar.isJarPrinted});
        m_bloc.add(SelectJarOrCassetteEvent{state->jars});
        return;
    }
    if (m_from == kGrossing) {
        for (auto& cassette : *state->cassettes)
            cassette = cassette.copyWith({.isCassetteSelected = !cassettePrinted(cassette)});
    } else if (m_from == kMicrotomy) {
        for (auto& slide : *state->slides)
            slide = slide.copyWith({.isSlideSelected = !slide.isSlidePrinted});
    }
    // Without a jar list the state keeps the one it has; the event still makes the holder emit,
    // which announces the flags changed above.
    m_bloc.add(SelectJarOrCassetteEvent{});
}

QString PrintSelection::getHeadingText() const
{
    if (m_from == kVerification)
        return QStringLiteral("Print Jar Labels");
    if (m_from == kGrossing)
        return QStringLiteral("Print Cassette Labels");
    if (m_from == kMicrotomy)
        return QStringLiteral("Print Slide Labels");
    return {};
}

int PrintSelection::getListLength() const
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state)
        return 0;
    if (m_from == kVerification)
        return int(state->jars->size());
    if (m_from == kGrossing)
        return int(state->cassettes->size());
    if (m_from == kMicrotomy)
        return int(state->slides->size());
    return 0;
}

QString PrintSelection::getText(int index) const
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state || index < 0 || index >= getListLength())
        return {};
    if (m_from == kVerification)
        return state->jars->at(index).siteName;
    if (m_from == kGrossing) {
        QString label = state->cassettes->at(index).labelId;
        // The label is a copy, so the stored labelId keeps its delimiter: with "-" the label "A-1"
        // reads "A 1". An empty delimiter is skipped because replacing an empty string would put
        // spaces between all the characters.
        const auto jar = m_stations.grossing ? m_stations.grossing->openJar() : std::nullopt;
        if (jar && !jar->delimiter.isEmpty())
            label.replace(jar->delimiter, QStringLiteral(" "));
        return label;
    }
    const SlideModel& slide = state->slides->at(index);
    return QString::number(slide.sequence) + QStringLiteral(" - ") +
           (slide.procedureDisplayName.isEmpty() ? kUnstainedSlide : slide.procedureDisplayName);
}

bool PrintSelection::getCheckBoxValue(int index) const
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state || index < 0 || index >= getListLength())
        return false;
    if (m_from == kVerification)
        return state->jars->at(index).isJarSelected;
    if (m_from == kGrossing)
        return state->cassettes->at(index).isCassetteSelected;
    return state->slides->at(index).isSlideSelected;
}

bool PrintSelection::isAllCheckBoxSelected() const
{
    // An empty list counts as fully selected, so the text is then "Unselect All", while
    // showPrintButton returns false for it.
    for (int i = 0; i < getListLength(); ++i)
        if (!getCheckBoxValue(i))
            return false;
    return true;
}

QString PrintSelection::getSelectedOrUnselectedText() const
{
    return isAllCheckBoxSelected() ? kUnselectAll : kSelectAll;
}

bool PrintSelection::showPrintButton() const
{
    for (int i = 0; i < getListLength(); ++i)
        if (getCheckBoxValue(i))
            return true;
    return false;
}

// Changes the list without telling the state holder. Callers follow it with notify, once per user
// action, so selecting many rows sends a single event.
void PrintSelection::setSelected(int index, bool value)
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state || index < 0 || index >= getListLength())
        return;
    if (m_from == kVerification) {
        auto& jar = (*state->jars)[index];
        jar = jar.copyWith({.isJarSelected = value});
    } else if (m_from == kGrossing) {
        auto& cassette = (*state->cassettes)[index];
        cassette = cassette.copyWith({.isCassetteSelected = value});
    } else {
        auto& slide = (*state->slides)[index];
        slide = slide.copyWith({.isSlideSelected = value});
    }
}

void PrintSelection::notify()
{
    // The jar list goes along at every station. It is the state's own pointer, so cassettes and
    // slides are untouched and the event serves only to bring out a new state.
    if (const PrintingLoaded* state = m_bloc.loaded())
        m_bloc.add(SelectJarOrCassetteEvent{state->jars});
}

void PrintSelection::checkBoxOnChange(int index, std::optional<bool> value)
{
    // A tri-state box may give no value; that counts as unticked.
    setSelected(index, value.value_or(false));
    notify();
}

void PrintSelection::textOnTap(int index)
{
    setSelected(index, !getCheckBoxValue(index));
    notify();
}

void PrintSelection::selectAllCheckBoxOnChange(std::optional<bool> value)
{
    for (int i = 0; i < getListLength(); ++i)
        setSelected(i, value.value_or(false));
    notify();
}

void PrintSelection::selectAllTextOnTap()
{
    // Read once before the loop because setSelected changes the answer. With 2 of 3 rows ticked it
    // is true and all three end up ticked; the next tap then clears them.
    const bool select = !isAllCheckBoxSelected();
    for (int i = 0; i < getListLength(); ++i)
        setSelected(i, select);
    notify();
}

QCoro::Task<bool> PrintSelection::onTapOfPrint(std::function<bool()> stillShown)
{
    const PrintingLoaded* state = m_bloc.loaded();
    if (!state)
        co_return false;
    if (m_from == kVerification) {
        const auto caseId = m_stations.verification ? m_stations.verification->loadedCaseId() : std::nullopt;
        if (!caseId) {
            Console::line(QStringLiteral("PrintingPopUp: "),
                          QStringLiteral("no verification case is loaded"));
            co_return false;
        }
        QList<VerificationJarInformation> chosen;
        for (const auto& jar : std::as_const(*state->jars))
            if (jar.isJarSelected)
                chosen.append(jar);
        // The whole case is printed when the counts match: 3 chosen of 3 sets the flag, 2 of 3
        // does not.
        m_bloc.add(PrintCassetteOrJarEvent{*caseId, chosen.size() == state->jars->size(), chosen});
        co_return true;
    }
    if (m_from == kMicrotomy) {
        if (!m_stations.microtomy)
            co_return false;
        // The full list goes over, since the station picks the selected slides itself.
        m_stations.microtomy->printSlides(*state->slides, false);
        co_return true;
    }
    if (m_from != kGrossing || !m_stations.grossing)
        co_return false;
    GrossingPrintPath* grossing = m_stations.grossing;
    // Taken before the wait, so the sequence label belongs to the jar that was open at the tap.
    // After the wait only locals and the callback are used, no members, so that part does not need
    // this object to exist any more.
    const auto jar = grossing->openJar();
    const SharedCassettes cassettes = state->cassettes; // the list, whatever loads meanwhile
    const auto payload = co_await grossing->saveGrossingDataPayload();
    if (!payload || !jar || !stillShown())
        co_return false;
    CassettePrintRequest request;
    request.payload = *payload;
    request.cassetteList = *cassettes;
    // The flags are read after the wait from the shared list, so a tick changed meanwhile still
    // counts.
    for (const auto& cassette : std::as_const(*cassettes))
        if (cassette.isCassetteSelected)
            request.cassettesToPrint.append(cassette);
    request.sequenceLabel = jar->sequenceLabel;
    request.isfromPrintPopup = true;
    grossing->sendPrintDataForCassette(std::move(request));
    co_return true;
}
