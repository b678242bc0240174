/*
 * Runs a button that opens a list of grouping choices as a child of the top-level window, so the
 * list floats over the page and takes no room in its layout. toggle builds the list anew for each
 * opening, and close hides it, schedules its deletion and clears the pointer. While the list is
 * open, an application-wide event filter looks for presses elsewhere, so each opening needs a
 * close or the destructor to take the filter off again. A choice goes straight to the callback; no
 * selection is kept here.
 */
#include "view/case_assembly_module/case_assembly_home/GroupByDropdownPackageDetails.h"

#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Utils::svgPixmap;

GroupByDropdownPackageDetails::GroupByDropdownPackageDetails(std::function<void(BulkListGroupBy)> onChanged,
                                                             QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("packageGroupBy"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(QStringLiteral("Group By  ▾"), this);
    m_button->setObjectName(QStringLiteral("packageGroupByButton"));
    m_button->setIcon(QIcon(
        svgPixmap(QStringLiteral("assets/case_assembly/group_by_dropdown_suffix_icon.svg"), QSize(18, 18))));
    m_button->setMinimumWidth(150);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #9E9E9E; "
                                           "border-radius: 6px; padding: 6px 10px; }"));
    connect(m_button, &QPushButton::clicked, this, &GroupByDropdownPackageDetails::toggle);
    row->addWidget(m_button);
}

// The list belongs to the window and would outlive this widget, so it is deleted here. The guarded
// pointer is null if the window has already destroyed it.
GroupByDropdownPackageDetails::~GroupByDropdownPackageDetails()
{
    qApp->removeEventFilter(this);
    if (m_list)
        m_list->deleteLater();
}

bool GroupByDropdownPackageDetails::isOpen() const
{
    return m_list && m_list->isVisible();
}

void GroupByDropdownPackageDetails::toggle()
{
    if (isOpen()) {
        close();
        return;
    }
    QWidget* host = window();
    m_list = new QFrame(host);
    m_list->setObjectName(QStringLiteral("packageGroupByList"));
    m_list->setAttribute(Qt::WA_StyledBackground);
    m_list->setStyleSheet(
        QStringLiteral("#packageGroupByList { background: white; border: 1px solid #BDBDBD; }"
                       " QPushButton { border: none; border-bottom: 1px solid #E0E0E0;"
                       " text-align: left; padding: 8px 12px; background: white; }"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (BulkListGroupBy value :
         {BulkListGroupBy::byAll, BulkListGroupBy::byPathologist, BulkListGroupBy::byCase}) {
        auto* option = new QPushButton(bulkenums::label(value), m_list);
        option->setObjectName(QStringLiteral("packageGroupByOption_") + bulkenums::label(value));
        connect(option, &QPushButton::clicked, this, [this, value] {
            // Closing comes first, so the filter is gone and the button shows its closed arrow
            // whatever the callback does.
            close();
            if (m_onChanged)
                m_onChanged(value);
        });
        column->addWidget(option);
    }
    // Placed before it is shown, so the list does not flash in the window's corner.
    place();
    m_list->show();
    m_list->raise();
    m_button->setText(QStringLiteral("Group By  ▴"));
    // Installed on the application because the press that should close the list can land on
    // widgets this class does not know.
    qApp->installEventFilter(this);
}

void GroupByDropdownPackageDetails::close()
{
    qApp->removeEventFilter(this);
    if (m_list) {
        m_list->hide();
        // Deferred because close also runs from an option's own click, and that option must
        // survive until its signal has returned.
        m_list->deleteLater();
    }
    m_list.clear();
    m_button->setText(QStringLiteral("Group By  ▾"));
}

void GroupByDropdownPackageDetails::place()
{
    if (!m_list)
        return;
    // The list is a child of the window, so its position is in window coordinates: a button 30
    // high at (40, 100) puts the list at (40, 130).
    const QPoint at = m_button->mapTo(window(), QPoint(0, m_button->height()));
    m_list->setFixedWidth(m_button->width());
    m_list->adjustSize();
    m_list->move(at);
}

bool GroupByDropdownPackageDetails::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the button and its list closes the list.
    if (event->type() == QEvent::MouseButtonPress && m_list) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The button counts as inside. Otherwise its press would close the list and the click that
        // follows would open it again through toggle.
        const bool inside = w && (w == m_button || m_list->isAncestorOf(w) || w == m_list.data());
        // Receivers that are not widgets are skipped, and so are windows: a press the list itself
        // ignores travels up to its parent window and must not count as outside.
        if (w && !inside && w->isWindow() == false)
            QTimer::singleShot(0, this, [this] { close(); });
    }
    // The press is not swallowed, so the widget under it still reacts while the list closes.
    return QWidget::eventFilter(watched, event);
}

void GroupByDropdownPackageDetails::styleSearchBeside(QLineEdit* search) const
{
    search->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #9E9E9E; border-radius: 6px; padding: 0 6px; }"));
    // Uses the size hint because the real height is not settled until the first layout, and this
    // may be called before then. The row has no margins, so the hint is the button's own height.
    search->setFixedHeight(sizeHint().height());
    search->addAction(QIcon(svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(18, 18))),
                      QLineEdit::LeadingPosition);
}

#include "moc_GroupByDropdownPackageDetails.cpp"
