/*
 * Shows the entries of a PrintSelection as a check list with a "select all" line above it. Clicks
 * go to the selection through the frame's bindings, and render() then reads everything back, so
 * the widgets hold no state of their own. Rows are matched to entries by position: syncRows()
 * brings the number of rows to the number of entries, after which render() fills in ticks and
 * texts. The constructor builds the widgets first, then asks the selection for its material and
 * draws once.
 */
#include "view/printing/PrintingPopUp.h"

#include "app/CorvaLog.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

PrintingPopUp::PrintingPopUp(QWidget* window, const QString& from, PrintingBloc& bloc,
                             PrintStations& stations)
    : PrintPopupFrame(window, bloc, QString(), 560), m_selection(from, bloc, stations)
{
    setObjectName(QStringLiteral("printingPopUp"));
    // The selection does not exist yet while the base class is constructed, so the heading follows
    // here.
    setHeading(m_selection.getHeadingText());

    m_selectAllRow = new QWidget(panel());
    auto* selectAll = new QHBoxLayout(m_selectAllRow);
    selectAll->setContentsMargins(4, 0, 0, 0);
    m_selectAllCheck = new QCheckBox(m_selectAllRow);
    m_selectAllCheck->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_selectAllText = new TappableText(m_selectAllRow, QStringLiteral("selectAllText"));
    m_selectAllText->setFont(Utils::pixelFont(16, QFont::DemiBold));
    selectAll->addWidget(m_selectAllCheck);
    selectAll->addWidget(m_selectAllText, 1);
    body()->addWidget(m_selectAllRow);
    bindSelectAll(m_selection, m_selectAllCheck, m_selectAllText);

    m_scroll = new QScrollArea(panel());
    m_scroll->setObjectName(QStringLiteral("printRows"));
    QWidget* host = OverlayDialog::hostWindow(window);
    // Half the window's height, but at least 160: a window 900 high gives 450, one 200 high gives
    // 160.
    m_listCap = host ? std::max(160, host->height() / 2) : 400;
    m_rowsHost = new QWidget(m_scroll);
    auto* rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(4);
    // The stretch stays behind the rows, which are inserted before it, and so pushes them to the
    // top when the list is taller than they are.
    rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    styleList(m_scroll);
    body()->addWidget(m_scroll, 1);

    // The event this may add to the bloc can lead to render(), which needs the rows host and the
    // select-all widgets made above.
    m_selection.getPrintingMaterial();
    render();
}

PrintingPopUp* PrintingPopUp::open(QWidget* anyWidget, const QString& from)
{
    CorvaLog& c = CorvaLog::current();
    auto* popup = new PrintingPopUp(OverlayDialog::hostWindow(anyWidget), from, c.get<PrintingBloc>(),
                                    c.get<PrintStations>());
    popup->showRoute();
    return popup;
}

// Adds or removes rows at the end only, so row i stays bound to entry i and can be reused for
// whatever that entry now holds. Going from 5 entries to 3 drops rows 4 and 3; rows 0 to 2 keep
// their widgets and focus.
void PrintingPopUp::syncRows(int count)
{
    auto* rows = static_cast<QVBoxLayout*>(m_rowsHost->layout());
    while (m_rows.size() > count) {
        Row row = m_rows.takeLast();
        // Hidden at once, since the deletion waits for the event loop and the row would show until
        // then.
        row.box->hide();
        row.box->deleteLater(); // never under its own click handler
    }
    while (m_rows.size() < count) {
        const int index = int(m_rows.size());
        Row row;
        row.box = new QWidget(m_rowsHost);
        row.box->setObjectName(QStringLiteral("printRow_%1").arg(index));
        auto* line = new QHBoxLayout(row.box);
        line->setContentsMargins(0, 0, 0, 0);
        row.check = new QCheckBox(row.box);
        row.check->setObjectName(QStringLiteral("rowCheckBox_%1").arg(index));
        row.text = new TappableText(row.box, QStringLiteral("rowText_%1").arg(index));
        line->addWidget(row.check);
        line->addWidget(row.text, 1);
        rows->insertWidget(index, row.box);
        bindEntry(m_selection, index, row.check, row.text);
        // The new row is not yet in m_rows, so last() is the row before it; the first row follows
        // the "select all" box.
        setTabOrder(index == 0 ? m_selectAllCheck : m_rows.last().check, row.check);
        m_rows.append(row);
    }
    // Set again on each pass, because adding or removing rows changes which box comes last before
    // Print.
    if (!m_rows.isEmpty())
        setTabOrder(m_rows.last().check, printButton());
}

void PrintingPopUp::render()
{
    const bool loaded = m_selection.isLoaded();
    panel()->setVisible(loaded); // nothing is shown before a station loaded its case
    if (!loaded)
        return;
    const int count = m_selection.getListLength();
    // The rows have to match this count before the loop, which indexes m_rows by entry number.
    syncRows(count);
    for (int i = 0; i < count; ++i) {
        const QSignalBlocker block(m_rows[i].check);
        m_rows[i].check->setChecked(m_selection.getCheckBoxValue(i));
        m_rows[i].text->setText(m_selection.getText(i));
    }
    {
        const QSignalBlocker block(m_selectAllCheck);
        m_selectAllCheck->setChecked(m_selection.isAllCheckBoxSelected());
    }
    m_selectAllText->setText(m_selection.getSelectedOrUnselectedText());
    setPrintVisible(m_selection.showPrintButton());
    // Measured after the rows are in place and filled, so that the list's height fits the entries
    // just drawn.
    fitList(m_scroll, m_listCap);
}

void PrintingPopUp::print(std::function<bool()> stillShown)
{
    // The check goes to the selection for its own waits and to the frame for the moment before
    // closing.
    closeWhenPrinted(m_selection.onTapOfPrint(stillShown), stillShown, QStringLiteral("PrintingPopUp: "));
}

#include "moc_PrintingPopUp.cpp"
