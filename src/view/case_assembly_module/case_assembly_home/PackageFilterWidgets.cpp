/*
 * Builds the floating dropdown and the date controls of the package filters. The dropdown covers
 * the window with a see-through layer, sets its content under the pill and watches the widgets
 * around the pill to stay in place. In the date block a press, a typed date or a tapped day goes
 * out as a signal, and the owner's values come back through showChoices, which sets buttons,
 * fields and calendar. The calendar keeps its own range too, so a tapped day is painted before the
 * signal leaves.
 */
#include "view/case_assembly_module/case_assembly_home/PackageFilterWidgets.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

// Takes over the content whatever happens: it is deleted when no dropdown can open, otherwise it
// becomes a child of the dropdown. A caller must not touch the content after a null result.
PillDropdown* PillDropdown::open(QWidget* pill, QWidget* content, const QString& objectName)
{
    QWidget* window = pill ? OverlayDialog::hostWindow(pill) : nullptr;
    if (!window)
        window = pill ? pill->window() : nullptr;
    if (!pill || !window || !pill->isVisible() || pill->width() <= 0) {
        delete content;
        return nullptr;
    }
    auto* dropdown = new PillDropdown(window, pill, content);
    dropdown->setObjectName(objectName);
    return dropdown;
}

PillDropdown::PillDropdown(QWidget* window, QWidget* pill, QWidget* content)
    : QWidget(window), m_pill(pill), m_content(content)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_content->setParent(this);
    m_content->setAutoFillBackground(true);
    window->installEventFilter(this);
    // Each widget between the pill and the window is watched as well, because a move of a
    // container shifts the pill on screen without the pill itself getting a Move event.
    for (QWidget* w = pill; w && w != window; w = w->parentWidget())
        w->installEventFilter(this);
    follow();
    show();
    raise();
    m_content->show();
}

void PillDropdown::close()
{
    if (m_closing)
        return;
    // Set before hide and the signal, so a second close during either does nothing and closed goes
    // out once. The object outlives the signal, since deleteLater waits for the event loop.
    m_closing = true;
    hide();
    emit closed();
    deleteLater();
}

void PillDropdown::follow()
{
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    if (!m_pill)
        return;
    // Content changed just now has a pending layout; activating it first lets adjustSize work from
    // current sizes.
    if (m_content->layout())
        m_content->layout()->activate();
    m_content->adjustSize();
    // With a window 1000 wide, content 300 wide and a pill at x 800, the left edge becomes 700.
    // Content wider than the window starts at 0.
    QPoint at = m_pill->mapTo(window, QPoint(0, m_pill->height()));
    // Near the window's right edge it moves left rather than being cut off.
    at.setX(qMax(0, qMin(at.x(), window->width() - m_content->width())));
    m_content->move(at);
}

bool PillDropdown::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_closing && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        follow();
    if (!m_closing && watched == m_pill && event->type() == QEvent::Hide)
        close();
    // The event is only observed here, so the watched widget still handles it.
    return QWidget::eventFilter(watched, event);
}

void PillDropdown::mousePressEvent(QMouseEvent* event)
{
    // The transparent layer: a tap beside the dropdown closes it.
    if (!m_content->geometry().contains(event->position().toPoint()))
        close();
    // Accepted in either case, so the press does not travel on to the window underneath.
    event->accept();
}

RangeCalendar::RangeCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("rangeCalendar"));
    setMinimumDate(QDate(1970, 1, 1));
    setMaximumDate(QDate::currentDate());
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    today.setForeground(QColor(ThemeColor::accentBlue));
    setDateTextFormat(QDate::currentDate(), today);
    connect(this, &QCalendarWidget::clicked, this, [this](QDate day) {
        setRange(packagefilters::pickDay(m_range, day));
        emit rangeChanged(m_range);
    });
}

void RangeCalendar::setRange(const QList<QDate>& dates)
{
    m_range = dates;
    paintRange();
}

// Days painted last time get their plain or today look back before the new range is drawn; without
// that, a shorter range would leave old days coloured.
void RangeCalendar::paintRange()
{
    const QDate today = QDate::currentDate();
    for (const QDate& d : std::as_const(m_painted)) {
        QTextCharFormat plain;
        if (d == today) {
            plain.setFontWeight(QFont::Bold);
            plain.setFontUnderline(true);
            plain.setForeground(QColor(ThemeColor::accentBlue));
        }
        setDateTextFormat(d, plain);
    }
    m_painted.clear();
    if (m_range.isEmpty())
        return;
    const QDate from = m_range.first();
    // A single day counts as both ends. A range from the 3rd to the 6th paints four days: the 3rd
    // and 6th in solid blue with white text, the 4th and 5th in the light chip colour.
    const QDate to = m_range.size() > 1 ? m_range.at(1) : from;
    for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1)) {
        // Starts from the day's present format, so today keeps its bold underline inside a range.
        QTextCharFormat f = dateTextFormat(d);
        f.setBackground(d == from || d == to ? QColor(ThemeColor::accentBlue) : Theme::chipBlue);
        if (d == from || d == to)
            f.setForeground(Qt::white);
        setDateTextFormat(d, f);
        m_painted.append(d);
    }
    if (from.isValid())
        setCurrentPage(from.year(), from.month());
}

DateChoiceBlock::DateChoiceBlock(const QString& prefix, QWidget* parent) : QWidget(parent)
{
    setObjectName(prefix + QStringLiteral("DateChoices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    const QStringList names{QStringLiteral("Last24"), QStringLiteral("Last48"),
                            QStringLiteral("SelectRange")};
    const QStringList texts{packagefilters::kLast24, packagefilters::kLast48, packagefilters::kSelectRange};
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QPushButton(texts.at(i), this);
        b->setObjectName(prefix + names.at(i));
        b->setCheckable(true);
        b->setStyleSheet(
            QStringLiteral("QPushButton { padding: 6px 12px; border: 1px solid %1; border-radius: 4px;"
                           " background: white; color: %1; }"
                           "QPushButton:checked { background: %1; color: white; }")
                .arg(ThemeColor::accentBlue));
        const QString text = texts.at(i);
        connect(b, &QPushButton::clicked, this, [this, text] { emit timeRangePicked(text); });
        m_buttons.append(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);

    m_rangeArea = new QWidget(this);
    auto* range = new QVBoxLayout(m_rangeArea);
    range->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QHBoxLayout;
    m_start = new QLineEdit(m_rangeArea);
    m_start->setObjectName(prefix + QStringLiteral("StartDate"));
    m_start->setPlaceholderText(QStringLiteral("Start Date"));
    m_last = new QLineEdit(m_rangeArea);
    m_last->setObjectName(prefix + QStringLiteral("LastDate"));
    m_last->setPlaceholderText(QStringLiteral("Last Date"));
    m_last->setReadOnly(true);
    fields->addWidget(m_start);
    fields->addWidget(m_last);
    range->addLayout(fields);
    m_calendar = new RangeCalendar(m_rangeArea);
    m_calendar->setObjectName(prefix + QStringLiteral("Calendar"));
    range->addWidget(m_calendar);
    layout->addWidget(m_rangeArea);
    m_rangeArea->hide();

    connect(m_calendar, &RangeCalendar::rangeChanged, this, &DateChoiceBlock::rangeChanged);
    // textEdited reports typing only, so the setText in showChoices does not come back as a typed
    // date.
    connect(m_start, &QLineEdit::textEdited, this, &DateChoiceBlock::startTyped);
}

void DateChoiceBlock::showChoices(const QString& timeRange, const QString& startText, const QString& lastText,
                                  const QList<QDate>& calendar)
{
    for (QPushButton* b : std::as_const(m_buttons))
        b->setChecked(b->text() == timeRange);
    m_rangeArea->setVisible(timeRange == packagefilters::kSelectRange);
    // Setting the text moves the cursor to the end, so an equal text is left alone while the user
    // types.
    if (m_start->text() != startText)
        m_start->setText(startText);
    m_last->setText(lastText);
    // setRange also turns the calendar to the range's first month, so an unchanged range leaves
    // the month the user has browsed to.
    if (m_calendar->range() != calendar)
        m_calendar->setRange(calendar);
    // Three tenths of the window, but at least 280: a window 1200 wide gives 360, one 800 wide
    // gives 280 instead of 240.
    if (QWidget* w = window())
        m_calendar->setFixedWidth(qMax(280, int(w->width() * 0.3)));
}

#include "moc_PackageFilterWidgets.cpp"
