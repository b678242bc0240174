/*
 * Fills the suggestions box and keeps it in step with a SuggestionsFetcher. The owner's
 * fieldTextChanged is handed to the fetcher, whose signals lead back to rebuild; that picks a view
 * with viewFor, replaces the widgets when needed and emits layoutChanged so a listener can measure
 * again. A row chosen by mouse or key gives the focus back to the field, then passes its item to
 * the owner. The rows and their scroll area belong to one build of the content and go together.
 */
#include "view/custom_dropdown/SuggestionsList.h"

#include "utils/widgets/ThemeValues.h"
#include "view/custom_dropdown/CustomDropdown.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// SuggestionRow

SuggestionRow::SuggestionRow(QWidget* content, QColor focusColor, QColor highlightColor, QWidget* parent)
    : QFrame(parent), m_focusColor(focusColor), m_highlightColor(highlightColor)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(this);
        // Clicks and hovering must reach the row itself, or a label inside the content could
        // swallow them.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(content);
    }
}

void SuggestionRow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A press wins over focus and hover, which share one colour.
    if (m_pressed)
        painter.fillRect(rect(), m_highlightColor);
    else if (hasFocus() || m_hovered)
        painter.fillRect(rect(), m_focusColor);
    QFrame::paintEvent(event);
}

void SuggestionRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    update();
    // Accepting the press makes the row receive the matching release, even when the pointer has
    // moved off it by then.
    event->accept();
}

void SuggestionRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Letting go outside the row cancels the choice; the pressed state is cleared either way.
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit chosen();
}

// Runs only for keys that the RowKeyFilter on the row has not consumed.
void SuggestionRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit chosen();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void SuggestionRow::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    update();
}

void SuggestionRow::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    update();
}

void SuggestionRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void SuggestionRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// SuggestionsList

namespace {

// The dropdown's key handler on every row.
class RowKeyFilter : public QObject {
public:
    RowKeyFilter(CustomDropdown& owner, QObject* parent) : QObject(parent), m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true stops the key here, so the row's own keyPressEvent never sees it.
        if (event->type() == QEvent::KeyPress)
            return m_owner.onKeyEvent(watched, static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    CustomDropdown& m_owner;
};

} // namespace

SuggestionsList::SuggestionsList(CustomDropdown& owner, QWidget* parent)
    : QFrame(parent), m_owner(owner), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("suggestionsList"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    QLineEdit* field = owner.lineEdit();
    // The fetcher reads the text through this pointer whenever it needs it, so the field must
    // outlive the fetcher.
    m_fetcher = new SuggestionsFetcher(
        owner.options().fetchSuggestions, owner.options().minimumCharacters,
        [field] { return field->text(); }, this);
    connect(m_fetcher, &SuggestionsFetcher::loadingStarted, this, [this] {
        // The loading view shows at full height at once.
        m_animation.stop();
        // The animation is stopped first, because its next tick would overwrite this value.
        m_reveal = 1;
        rebuild(false);
    });
    connect(m_fetcher, &SuggestionsFetcher::resultArrived, this, [this] { rebuild(true); });
    connect(m_fetcher, &SuggestionsFetcher::cleared, this, [this] { rebuild(false); });
    connect(&owner, &CustomDropdown::fieldTextChanged, this, &SuggestionsList::textChanged);

    // Rows grow from a quarter of their height over what is left of the 500 ms reveal.
    m_animation.setDuration(int(kRevealMs * (1 - kRevealStart)));
    m_animation.setEasingCurve([] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return curve;
    }());
    m_animation.setStartValue(kRevealStart);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_reveal = value.toDouble();
        emit layoutChanged();
    });

    // Builds the first view before the fetcher starts, with the connections above already in place
    // for whatever start emits. No outside listener can be connected to layoutChanged yet.
    rebuild(false);
    m_fetcher->start();
}

SuggestionsList::~SuggestionsList()
{
    m_animation.stop();
}

void SuggestionsList::textChanged(const QString& text)
{
    m_fetcher->textChanged(text);
}

// The order of the tests decides. Loading comes before an error, and an error before rows, so five
// old suggestions with a failed fetch show the error. While loading, those five stay visible only
// with keepWhileLoading; without it the loading view replaces them. Empty text alone does not
// blank the box: it also takes no suggestions, no loading and no error.
SuggestionsList::View SuggestionsList::viewFor(bool hasSuggestions, bool textEmpty, bool loading,
                                               bool hasError, bool keepWhileLoading)
{
    if (!hasSuggestions && textEmpty && !loading && !hasError)
        return View::nothing;
    if (loading) {
        if (keepWhileLoading)
            return hasSuggestions ? View::rows : View::noItems;
        return View::loading;
    }
    if (hasError)
        return View::error;
    if (!hasSuggestions)
        return View::noItems;
    return View::rows;
}

void SuggestionsList::clearContent()
{
    // The row pointers and m_scroll point into m_content, so they are dropped before it is
    // deleted.
    m_rows.clear();
    m_scroll = nullptr;
    delete m_content;
}

// newResult tells a fetch that has just finished from a mere change of state. It forces fresh rows
// even when rows are already showing, and it alone starts the reveal.
void SuggestionsList::rebuild(bool newResult)
{
    const CustomDropdown::Options& o = m_owner.options();
    const QVariantList suggestions = m_fetcher->suggestions().value_or(QVariantList{});
    const View next = viewFor(!suggestions.isEmpty(), m_owner.text().isEmpty(), m_fetcher->isLoading(),
                              m_fetcher->error().has_value(), o.keepSuggestionsWhileLoading);

    // Rows kept while loading stay as they are; everything else is drawn afresh.
    const bool keepRows = next == View::rows && m_view == View::rows && !newResult;
    if (!keepRows) {
        clearContent();
        m_view = next;
        switch (next) {
        case View::nothing:
            break;
        case View::loading:
            m_content = o.buildLoading(this);
            break;
        case View::error: {
            // Dereferencing the error is valid because viewFor returns this view only when there
            // is one.
            auto* label = new QLabel(QStringLiteral("Error: ") + *m_fetcher->error(), this);
            label->setObjectName(QStringLiteral("suggestionsError"));
            label->setWordWrap(true);
            label->setContentsMargins(8, 8, 8, 8);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::error));
            m_content = label;
            break;
        }
        case View::noItems:
            m_content = o.buildNoItems(this);
            break;
        case View::rows: {
            // No row of the new set has keyboard focus yet, and an old index could lie past its
            // end.
            m_position = -1;
            m_scroll = new QScrollArea(this);
            m_scroll->setObjectName(QStringLiteral("suggestionsScroll"));
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setWidgetResizable(true);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* column = new QWidget(m_scroll);
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            QVariantList ordered = suggestions;
            // The direction is read while the rows are built. Reversing changes only their place
            // in the layout: three rows are laid out as 2, 1, 0, while m_rows, the object names
            // and m_position keep the order of the suggestions.
            const bool reversed =
                m_owner.suggestionsBox().direction() == dropdown::Direction::up && o.reverseListWhenUp;
            // One filter serves all the rows and, as a child of the column, is deleted with them.
            auto* keys = new RowKeyFilter(m_owner, column);
            for (int i = 0; i < ordered.size(); ++i) {
                const QVariant item = ordered.at(i);
                auto* row = new SuggestionRow(o.buildSuggestion ? o.buildSuggestion(item, nullptr) : nullptr,
                                              o.decoration.focusColor, o.decoration.highlightColor, column);
                row->setObjectName(QStringLiteral("suggestion%1").arg(i));
                row->installEventFilter(keys);
                // The item is captured by value, since the local list is gone by the time a row is
                // chosen.
                connect(row, &SuggestionRow::chosen, this, [this, item] {
                    m_owner.giveTextFieldFocus();
                    m_owner.choose(item);
                });
                m_rows.append(row);
            }
            // Upwards, the first suggestion sits next to the field.
            for (int i = 0; i < m_rows.size(); ++i)
                layout->addWidget(reversed ? m_rows.at(m_rows.size() - 1 - i) : m_rows.at(i));
            // Takes up the spare height, so a few rows are not stretched to fill the viewport.
            layout->addStretch(1);
            m_scroll->setWidget(column);
            m_content = m_scroll;
            break;
        }
        }
        if (m_content)
            m_layout->addWidget(m_content);
    }

    if (newResult) {
        // An empty result or a failure shows at once; rows grow from a quarter of their height.
        if (next == View::rows) {
            // Starting an animation that is already running does nothing, so it is stopped first
            // to begin again from the start value.
            m_animation.stop();
            m_reveal = kRevealStart;
            m_animation.start();
        } else {
            m_animation.stop();
            m_reveal = 1;
        }
    }
    // Sent even when the rows were kept, because the reveal may have changed.
    emit layoutChanged();
}

// Gives the full height of the content, without applying m_reveal; 0 when there is none.
int SuggestionsList::contentHeight() const
{
    if (!m_content)
        return 0;
    // Rows that wrap need the height for the box's width, not for the width they would like.
    const int width = std::max(this->width(), m_owner.width());
    // A fixed height (the 100-high empty and loading boxes) is the height, whatever the layout
    // inside would like.
    const auto heightOf = [width](const QWidget* w) {
        const int wanted = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        // With minimum and maximum both 100, a wanted 40 becomes 100. The inner max keeps the
        // upper bound from falling below the lower one, which std::clamp does not allow.
        return std::clamp(wanted, w->minimumHeight(), std::max(w->minimumHeight(), w->maximumHeight()));
    };
    // A scroll area's own size hint is capped, so the column inside it is measured instead.
    if (m_scroll && m_scroll->widget())
        return heightOf(m_scroll->widget());
    return heightOf(m_content);
}

// Moves the keyboard position by one arrow key: a position of 0 or more focuses that row, a
// negative one returns to the field. Views without rows ignore the key.
void SuggestionsList::onArrow(bool down)
{
    if (m_view != View::rows || m_rows.isEmpty())
        return;
    const int n = m_rows.size();
    const int before = m_position;
    m_position = dropdown::moveKeyboardPosition(m_position, n, down);
    if (m_position >= 0 && m_scroll) {
        SuggestionRow* row = m_rows.at(m_position);
        // The row's y is relative to the column, the same space the scroll bar's value counts in.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        const double offset = dropdown::scrollOffsetForRow(down, row->y(), row->height(), bar->value(),
                                                           m_scroll->viewport()->height());
        bar->setValue(int(offset));
    }
    if (m_position >= 0) {
        // Set before setFocus, which delivers the focus-out event of the previous widget at once,
        // so the owner already knows that a suggestion is taking the focus.
        m_owner.onSuggestionFocus();
        m_rows.at(m_position)->setFocus(Qt::OtherFocusReason);
    } else if (before >= 0 || m_position == -1) {
        m_owner.giveTextFieldFocus();
    }
}

#include "moc_SuggestionsList.cpp"
