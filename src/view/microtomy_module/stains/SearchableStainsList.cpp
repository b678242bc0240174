#include "view/microtomy_module/stains/SearchableStainsList.h"

#include "data/Constants.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/widgets/DialogParts.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One procedure row: a click anywhere on it counts.
class ProcedureRow : public QPushButton {
public:
    using QPushButton::QPushButton;
};

} // namespace

SearchableStainsList::SearchableStainsList(Callback onStainSelected, QWidget* parent)
    : QWidget(parent), m_onStainSelected(std::move(onStainSelected))
{
    setObjectName(QStringLiteral("searchableStainsList"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#searchableStainsList { background: white; }"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 80));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("stainsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Test/Stain"));
    m_search->setFixedHeight(43);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid %1;"
                       " border-top-left-radius: 6px; border-bottom-left-radius: 6px;"
                       " padding: 0 8px; }")
            .arg(Theme::cardBorder.name()));
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString allowed = Constants::onlyLettersNumbersAndSpecialCharacters().apply(text);
        if (allowed != text) {
            const int cursor = m_search->cursorPosition() - int(text.size() - allowed.size());
            m_search->setText(allowed);
            m_search->setCursorPosition(std::max(0, cursor));
        }
        filterAdditionalStains(m_search->text());
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { filterAdditionalStains(m_search->text()); });
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("stainsSearchButton"));
    m_button->setFixedSize(43, 43);
    m_button->setIconSize(QSize(22, 22));
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-top-right-radius: 6px;"
                       " border-bottom-right-radius: 6px; }")
            .arg(Theme::brandBlue.name()));
    connect(m_button, &QToolButton::clicked, this, [this] {
        m_search->clear();
        filterAdditionalStains(QString());
    });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_button);
    column->addLayout(searchRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("stainsCatalogue"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    m_empty = Utils::noRecordsFoundWidget(stainsrules::kNoTests, 16, this);
    m_empty->setObjectName(QStringLiteral("stainsNoTests"));
    column->addWidget(m_empty, 1);
    listOfAllStains();
}

void SearchableStainsList::setCatalogue(const QList<AdditionalTestModel>& catalogue)
{
    m_catalogue = catalogue;
    if (!m_hasCatalogue) {
        m_hasCatalogue = true;
        m_shown = catalogue;
        listOfAllStains();
    }
}

void SearchableStainsList::filterAdditionalStains(const QString& text)
{
    m_shown = stainsrules::filterAdditionalStains(m_catalogue, text);
    listOfAllStains();
}

void SearchableStainsList::listOfAllStains()
{
    m_button->setIcon(
        QIcon(Utils::svgPixmap(m_search->text().isEmpty() ? QStringLiteral("assets/common/search.svg")
                                                          : QStringLiteral("assets/common/cancel.svg"),
                               QSize(22, 22), QColor(Qt::white))));
    m_scroll->setVisible(!m_shown.isEmpty());
    m_empty->setVisible(m_shown.isEmpty());
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("stainsCatalogueList"));
    DialogParts::whiteBackground(list);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const AdditionalTestModel& test : m_shown) {
        auto* band = new QLabel(test.testName, list);
        band->setObjectName(QStringLiteral("stainsTestHeader"));
        band->setFont(Theme::font(14, QFont::Bold));
        band->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 8px;")
                                .arg(Theme::stainHeader.name(), Theme::brandBlue.name()));
        column->addWidget(band);
        for (int i = 0; i < test.procedures.size(); ++i) {
            const Procedure& procedure = test.procedures.at(i);
            auto* row = new ProcedureRow(list);
            row->setObjectName(QStringLiteral("stainsProcedure"));
            row->setProperty("procedureName", procedure.procedureName);
            const bool chosen = stainsrules::isChosen(m_chosen, procedure);
            row->setProperty("chosen", chosen);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(
                QStringLiteral("QPushButton { background: white; border: none; border-bottom: 1px solid %1;"
                               " text-align: left; padding: 8px; }")
                    .arg(Theme::lightGreyBorder.name()));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(10, 0, 10, 0);
            auto* name = new QLabel(row);
            name->setObjectName(QStringLiteral("stainsProcedureName"));
            name->setFont(Theme::font(12));
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            name->setText(procedure.procedureDisplayName);
            name->setToolTip(Utils::plainToolTip(procedure.procedureDisplayName));
            line->addWidget(name, 1);
            if (chosen) {
                auto* mark = new QLabel(row);
                mark->setObjectName(QStringLiteral("stainsChosenMark"));
                mark->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/check.svg"), QSize(18, 18),
                                                 Theme::checkGreen));
                mark->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(mark);
            }
            row->setMinimumHeight(40);
            connect(row, &QPushButton::clicked, this, [this, test, i] { onTapOfAllStains(test, i); });
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // A row may be mid-click: the previous list goes once the event loop turns.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(list);
    m_list = list;
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

void SearchableStainsList::onTapOfAllStains(const AdditionalTestModel& test, int index)
{
    m_chosen = stainsrules::Chosen{test, index};
    // The callback may rebuild the editor around this list: the list is redrawn afterwards.
    if (m_onStainSelected)
        m_onStainSelected(test, index);
    listOfAllStains();
}

#include "moc_SearchableStainsList.cpp"
