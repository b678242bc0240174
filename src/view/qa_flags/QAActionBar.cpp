/*
 * Draws the filter and Save buttons from the one description that qaview::actionBarFor derives
 * from the QABloc state. The bar keeps no copy of that state: render() asks for the description
 * after each change, and the click handlers ask again before they act. Clicks only add events to
 * the bloc, and the buttons change when the resulting state comes back through stateChanged.
 */
#include "view/qa_flags/QAActionBar.h"

#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/qa_flags/bloc/QAViewRules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

QString buttonStyle(const QColor& background)
{
    // QColor::name() gives #rrggbb, so any transparency of the colour is dropped.
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; }")
        .arg(background.name());
}

QPushButton* barButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(180, 50);
    button->setFont(Utils::pixelFont(18, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QAActionBar::QAActionBar(QABloc& bloc, QWidget* parent)
    : QWidget(parent), m_bloc(bloc), m_filter(barButton(QStringLiteral("qaFilterButton"), this)),
      m_save(barButton(QStringLiteral("qaSaveButton"), this))
{
    setObjectName(QStringLiteral("qaActionBar"));
    m_save->setText(QStringLiteral("Save"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(10);
    // Equal stretches before and after the buttons keep them centred, also when the filter button
    // is hidden.
    row->addStretch(1);
    row->addWidget(m_filter);
    row->addWidget(m_save);
    row->addStretch(1);

    connect(m_filter, &QPushButton::clicked, this, [this] {
        const qaview::ActionBar bar = qaview::actionBarFor(m_bloc.state());
        if (bar.filterLabel)
            m_bloc.add(bar.filterEvent);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // After the frame the tap ended in, as the page may still be committing an edit.
        QTimer::singleShot(0, this, [this] {
            // Checked when the timer fires, not at the click, so an edit committed in between
            // counts.
            if (qaview::actionBarFor(m_bloc.state()).saveEnabled) {
                // The modified mark is taken back before the save is requested; keep the two
                // events in this order.
                m_bloc.add(IsQAModifiedEvent{false, this});
                m_bloc.add(SaveQAEvent{});
            }
        });
    });
    connect(&m_bloc, &BlocBase::stateChanged, this, &QAActionBar::render);
    // The signal reports later changes only, so the current state is drawn by hand.
    render();
}

void QAActionBar::render()
{
    const qaview::ActionBar bar = qaview::actionBarFor(m_bloc.state());
    setVisible(bar.shown);
    m_filter->setVisible(bar.filterLabel.has_value());
    m_filter->setText(bar.filterLabel.value_or(QString()));
    m_filter->setStyleSheet(buttonStyle(Theme::brandBlue));
    m_save->setEnabled(bar.saveEnabled);
    m_save->setStyleSheet(buttonStyle(bar.saveHighlighted ? Theme::brandBlue : Theme::darkGrey));
}

void QAActionBar::paintEvent(QPaintEvent*)
{
    // The painter is a temporary and ends with the statement, as it must before paintEvent
    // returns.
    QPainter(this).fillRect(rect(), Qt::white);
}

#include "moc_QAActionBar.cpp"
