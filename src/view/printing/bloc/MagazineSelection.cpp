/*
 * Holds the choice of cassettes and their magazine texts behind the magazine popup. The ticks live
 * in the cassette list of the bloc's loaded state and are changed there in place, while the texts
 * live in m_magazineFields under each cassette's label. syncEntries() joins the two by creating
 * missing entries and copying each tick into isEnabled; notify() runs it and then adds an event to
 * the bloc. On Print, onTapOfPrint() gathers what it needs, waits for the form to be saved and
 * hands a request to the grossing path.
 */
#include "view/printing/bloc/MagazineSelection.h"

#include "utils/Activity.h"
#include "view/printing/bloc/PrintSelection.h"

MagazineSelection::MagazineSelection(Config config, PrintingBloc& bloc, PrintStations& stations)
    : m_config(std::move(config)), m_bloc(bloc), m_stations(stations)
{
}

// Null until the bloc has a loaded state, so callers test it. The pointer leads into the state's
// own list: a write through it is seen by whoever else holds that list.
QList<CaseMaterialInfoModel>* MagazineSelection::cassettes() const
{
    const PrintingLoaded* state = m_bloc.loaded();
    return state ? state->cassettes.get() : nullptr;
}

// An index outside the list, or no loaded state, gives an empty key instead of an invalid access.
QString MagazineSelection::keyOf(int index) const
{
    const auto* list = cassettes();
    return list && index >= 0 && index < list->size() ? list->at(index).labelId : QString();
}

void MagazineSelection::syncEntries()
{
    const auto* list = cassettes();
    if (!list)
        return;
    for (const CaseMaterialInfoModel& cassette : *list) {
        auto it = m_magazineFields.find(cassette.labelId);
        // A cassette seen for the first time starts with the common text. An existing entry keeps
        // its text, and only its isEnabled is brought up to date.
        if (it == m_magazineFields.end())
            it = m_magazineFields.insert(cassette.labelId, {m_commonMagazine, cassette.isCassetteSelected});
        it->isEnabled = cassette.isCassetteSelected;
    }
}

void MagazineSelection::notify()
{
    // The entries are matched to the ticks before the event goes out, so a redraw it causes reads
    // both in the same state.
    syncEntries();
    if (const PrintingLoaded* state = m_bloc.loaded())
        m_bloc.add(SelectJarOrCassetteEvent{state->jars});
}

void MagazineSelection::getPrintingMaterial()
{
    auto* list = cassettes();
    if (!list)
        return;
    for (auto& cassette : *list) {
        // Only the first material detail decides. A cassette without details counts as not printed
        // and so starts ticked.
        const bool printed = !cassette.materialDetails.isEmpty() &&
                             cassette.materialDetails.first().printStatus == PrintSelection::kPrinted;
        cassette = cassette.copyWith({.isCassetteSelected = !printed});
    }
    syncEntries();
    m_bloc.add(SelectJarOrCassetteEvent{});
}

// Does nothing in list mode or when the given label is not in the list. It goes through
// checkBoxOnChange(), so the magazine entry is treated as if the user had ticked the box.
void MagazineSelection::tickGivenCassette()
{
    const auto* list = cassettes();
    if (!m_config.isSingleCassette || !m_config.cassette || !list)
        return;
    for (int i = 0; i < list->size(); ++i)
        if (list->at(i).labelId == m_config.cassette->labelId) {
            checkBoxOnChange(i, true);
            return;
        }
}

QString MagazineSelection::siteName() const
{
    const auto jar = m_stations.grossing ? m_stations.grossing->openJar() : std::nullopt;
    return jar ? jar->siteName : QString();
}

// Gives positions in the full list, also in single mode: if the given cassette is the third of
// four, the result is just 2. The other methods can therefore take these numbers directly.
QList<int> MagazineSelection::cardIndices() const
{
    QList<int> indices;
    const auto* list = cassettes();
    if (!list)
        return indices;
    for (int i = 0; i < list->size(); ++i)
        if (!m_config.isSingleCassette ||
            (m_config.cassette && list->at(i).labelId == m_config.cassette->labelId))
            indices.append(i);
    return indices;
}

QString MagazineSelection::getText(int index) const
{
    const QString label = keyOf(index);
    const auto jar = m_stations.grossing ? m_stations.grossing->openJar() : std::nullopt;
    if (!jar)
        return label;
    QString spaced = label;
    if (!jar->delimiter.isEmpty())
        spaced.replace(jar->delimiter, QStringLiteral(" "));
    // The jar label and the number end the label: counted from its end, an accession number
    // holding the delimiter or a blank does not shift them. A label of fewer than three parts is
    // shown with blanks for its delimiters.
    const QStringList parts =
        jar->delimiter.isEmpty() ? spaced.split(QLatin1Char(' ')) : label.split(jar->delimiter);
    // With the delimiter "-", "S-24-B-2" splits into four parts and shows "B2", while "B-2" has
    // only two parts and shows "B 2".
    return parts.size() >= 3 ? parts.at(parts.size() - 2) + parts.last() : spaced;
}

bool MagazineSelection::getCheckBoxValue(int index) const
{
    const auto* list = cassettes();
    return list && index >= 0 && index < list->size() && list->at(index).isCassetteSelected;
}

// An empty list counts as all selected, and so does a state that is not loaded.
bool MagazineSelection::isAllCheckBoxSelected() const
{
    const auto* list = cassettes();
    return !list ||
           std::all_of(list->cbegin(), list->cend(), [](const auto& c) { return c.isCassetteSelected; });
}

QString MagazineSelection::getSelectedOrUnselectedText() const
{
    return isAllCheckBoxSelected() ? PrintSelection::kUnselectAll : PrintSelection::kSelectAll;
}

bool MagazineSelection::showPrintButton() const
{
    const auto* list = cassettes();
    return list &&
           std::any_of(list->cbegin(), list->cend(), [](const auto& c) { return c.isCassetteSelected; });
}

MagazineSelection::MagazineFieldData MagazineSelection::magazine(int index) const
{
    return m_magazineFields.value(keyOf(index));
}

// Changes the list without telling the bloc, so that a caller can set many cassettes and then call
// notify() once. An index outside the list is ignored.
void MagazineSelection::setSelected(int index, bool value)
{
    auto* list = cassettes();
    if (!list || index < 0 || index >= list->size())
        return;
    auto& cassette = (*list)[index];
    cassette = cassette.copyWith({.isCassetteSelected = value});
}

// A missing value counts as unticked. Unticking clears the magazine text; ticking takes the common
// text if there is one and otherwise leaves the entry's text alone.
void MagazineSelection::checkBoxOnChange(int index, std::optional<bool> value)
{
    const bool v = value.value_or(false);
    // Makes sure the entry exists before it is looked up. isEnabled still shows the old tick at
    // this point and follows in notify().
    syncEntries();
    if (auto it = m_magazineFields.find(keyOf(index)); it != m_magazineFields.end()) {
        if (!v)
            it->text.clear();
        else if (!m_commonMagazine.isEmpty())
            it->text = m_commonMagazine;
    }
    setSelected(index, v);
    notify();
}

// Flips the selection only; the magazine text stays as it was, and hooperList() passes over it
// while the cassette is not selected.
void MagazineSelection::textOnTap(int index)
{
    setSelected(index, !getCheckBoxValue(index));
    notify();
}

void MagazineSelection::selectAllCheckBoxOnChange(std::optional<bool>)
{
    // The box and the text behave alike: both act on whether every cassette is selected.
    selectAllTextOnTap();
}

void MagazineSelection::selectAllTextOnTap()
{
    auto* list = cassettes();
    if (!list)
        return;
    syncEntries();
    // Decided once before the loop, since setSelected() changes the answer on the way. With two of
    // three ticked, the first tap ticks the third, and the next one unticks all and clears their
    // texts.
    const bool unselect = isAllCheckBoxSelected();
    for (int i = 0; i < list->size(); ++i) {
        auto& entry = m_magazineFields[list->at(i).labelId];
        if (unselect)
            entry.text.clear();
        else if (entry.text.isEmpty())
            entry.text = m_commonMagazine;
        setSelected(i, !unselect);
    }
    notify();
}

void MagazineSelection::setCommonMagazine(const QString& text)
{
    if (text == m_commonMagazine)
        return; // a click into the field changes nothing
    m_commonMagazine = text;
    // Overwrites the texts of selected cassettes, including those typed one by one. Unselected
    // ones are passed over and can take the common text when they are ticked.
    for (auto& entry : m_magazineFields)
        if (entry.isEnabled && entry.text != text)
            entry.text = text;
}

// Does not notify, because the field that was typed into already shows the text.
void MagazineSelection::setMagazineText(int index, const QString& text)
{
    auto it = m_magazineFields.find(keyOf(index));
    if (it != m_magazineFields.end() && it->isEnabled)
        it->text = text;
}

// Goes by the cassette list, not the map, so the order is that of the cassettes and entries for
// labels no longer listed are left out. An empty text is still added, which keeps one item for
// each selected cassette.
QStringList MagazineSelection::hooperList() const
{
    QStringList list;
    const auto* all = cassettes();
    if (m_config.isSingleCassette) {
        if (!m_config.cassette)
            return list;
        const auto it = m_magazineFields.constFind(m_config.cassette->labelId);
        if (it != m_magazineFields.cend() && it->isEnabled)
            list.append(it->text.trimmed());
        return list;
    }
    if (!all)
        return list;
    for (const CaseMaterialInfoModel& cassette : *all) {
        const auto it = m_magazineFields.constFind(cassette.labelId);
        if (it != m_magazineFields.cend() && it->isEnabled)
            list.append(it->text.trimmed());
    }
    return list;
}

// Gives true once the request has been handed over, and false if there is no loaded state, no
// grossing path, no open jar or no saved payload, or if the popup was closed meanwhile.
QCoro::Task<bool> MagazineSelection::onTapOfPrint(std::function<bool()> stillShown)
{
    const PrintingLoaded* state = m_bloc.loaded();
    GrossingPrintPath* grossing = m_stations.grossing;
    if (!state || !grossing)
        co_return false;
    syncEntries();
    // Everything that depends on members is read before the wait. `list` keeps its own handle on
    // the cassettes, as `state` is a plain pointer into the bloc and is not used later.
    CassettePrintRequest request;
    request.hooperList = hooperList();
    const Config config = m_config;
    const SharedCassettes list = state->cassettes;
    const auto jar = grossing->openJar();
    const auto formCassettes = grossing->formCassettes();

    const auto payload = co_await grossing->saveGrossingDataPayload();
    // `this` may be gone now (the popup closed): only copies are used from here on.
    if (config.isSingleCassette)
        Utils::updateLastUpdatedTime();
    // The user can close the popup while the form is being saved; nothing is sent in that case.
    if (!payload || !jar || !stillShown())
        co_return false;
    request.payload = *payload;
    request.sequenceLabel = jar->sequenceLabel;
    // Single mode sends the one given cassette along with the form's cassettes. List mode sends
    // the state's list and picks the ticked ones, so with ticks on 1 and 3 of three,
    // cassettesToPrint holds those two in that order.
    if (config.isSingleCassette && config.cassette) {
        request.labelId = config.cassette->labelId;
        request.cassetteIndex = config.cassetteIndex.value_or(0);
        request.cassetteList = formCassettes;
        request.cassettesToPrint = {*config.cassette};
        request.cassetteSequence = QString::number(config.cassette->sequence);
        request.isfromPrintPopup = false;
    } else {
        request.cassetteList = *list;
        for (const auto& cassette : std::as_const(*list))
            if (cassette.isCassetteSelected)
                request.cassettesToPrint.append(cassette);
        request.isfromPrintPopup = true;
    }
    grossing->sendPrintDataForCassette(std::move(request));
    co_return true;
}
