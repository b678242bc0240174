#include "view/grossing_module/grossing_area/GrossingTemplateDialogue.h"

#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing_area/bloc/TemplatePickerRules.h"
#include "view/shell/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

GrossingTemplateDialogue::GrossingTemplateDialogue(QWidget* window, QList<GrossTemplatesModel> templates,
                                                   QString chosenId, bool descriptionEdited,
                                                   Completion completion)
    : KeyedRoute(window), m_templates(std::move(templates)), m_chosenId(std::move(chosenId)),
      m_descriptionEdited(descriptionEdited), m_completion(std::move(completion))
{
    setObjectName(QStringLiteral("grossingTemplateDialogue"));
    QWidget* body = panel();
    const QWidget* host = hostWindow(window);
    const int height = host ? int(host->height() / 1.3) : 600;
    const int width = host ? qMax(700, host->width() - 160) : 1000;
    body->setFixedSize(width, height);
    body->setObjectName(QStringLiteral("grossingTemplatePanel"));
    body->setStyleSheet(QStringLiteral("#grossingTemplatePanel { background: %1; border-radius: 12px; }")
                            .arg(Theme::brandBlue.name()));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(body);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(60, 0, 12, 0);
    auto* title = new QLabel(QStringLiteral("Grossing Templates"), header);
    title->setObjectName(QStringLiteral("grossingTemplateTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: 600;"));
    headerRow->addWidget(title, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("grossingTemplateClose"));
    close->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/cancel.svg"), QSize(36, 36), Qt::white)));
    close->setIconSize(QSize(36, 36));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    headerRow->addWidget(close);
    column->addWidget(header);

    auto* content = new QWidget(body);
    content->setObjectName(QStringLiteral("grossingTemplateBody"));
    content->setStyleSheet(
        QStringLiteral("#grossingTemplateBody { background: white; "
                       "border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; }"));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(20, 16, 20, 16);
    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    auto* searchBox = new QWidget(content);
    searchBox->setFixedSize(350, 43);
    searchBox->setObjectName(QStringLiteral("grossingTemplateSearchBox"));
    searchBox->setStyleSheet(QStringLiteral(
        "#grossingTemplateSearchBox { background: white; border: 1px solid #424242; border-radius: 6px; }"));
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(8, 0, 4, 0);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("grossingTemplateSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFrame(false);
    searchLine->addWidget(m_search, 1);
    m_searchButton = new QToolButton(searchBox);
    m_searchButton->setObjectName(QStringLiteral("grossingTemplateSearchButton"));
    m_searchButton->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    m_searchButton->setIconSize(QSize(22, 22));
    searchLine->addWidget(m_searchButton);
    searchRow->addWidget(searchBox);
    inner->addLayout(searchRow);

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("grossingTemplateList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }") +
                            Theme::scrollBarStyle(6, QStringLiteral("#BFD5E7")));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    inner->addWidget(m_scroll, 1);
    m_empty = new QLabel(TemplatePickerRules::kNoRecords, content);
    m_empty->setObjectName(QStringLiteral("grossingTemplateEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("font-size: 18px;"));
    inner->addWidget(m_empty, 1);
    column->addWidget(content, 1);

    connect(close, &QToolButton::clicked, this, [this] { closeWith(); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = TemplatePickerRules::searchText(typed);
        if (kept != typed) {
            m_search->setText(kept);
            m_search->setCursorPosition(int(kept.size()));
        }
        rebuild();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &GrossingTemplateDialogue::rebuild);
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        m_search->clear();
        rebuild();
    });
    rebuild();
    m_search->setFocus(); // the route gives the focus to the control it chose
}

void GrossingTemplateDialogue::rebuild()
{
    const bool searching = !m_search->text().isEmpty();
    m_searchButton->setIcon(QIcon(searching ? QStringLiteral(":/assets/common/cancel.svg")
                                            : QStringLiteral(":/assets/common/search.svg")));
    const QList<TemplatePickerRules::Group> groups =
        TemplatePickerRules::buildGroups(m_templates, m_search->text());
    m_empty->setVisible(groups.isEmpty());
    m_scroll->setVisible(!groups.isEmpty());
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("grossingTemplateGroups"));
    list->setStyleSheet(QStringLiteral("#grossingTemplateGroups { background: white; }"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(12);
    const int columns = panel()->width() - 60 >= 1010 ? 4 : 3;
    int groupIndex = 0;
    for (const TemplatePickerRules::Group& group : groups) {
        auto* site = new QLabel(group.siteName, list);
        site->setObjectName(QStringLiteral("grossingTemplateSite_%1").arg(groupIndex++));
        site->setStyleSheet(
            QStringLiteral("font-size: 26px; font-weight: bold; color: %1;").arg(Theme::brandBlue.name()));
        column->addWidget(site);
        auto* line = new QFrame(list);
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(15);
        grid->setVerticalSpacing(30);
        for (int i = 0; i < group.templates.size(); ++i) {
            const GrossTemplatesModel& t = group.templates.at(i);
            const bool chosen = t.tempID == m_chosenId;
            auto* tile = new QPushButton(Utils::buttonText(t.preferenceName), list);
            tile->setObjectName(QStringLiteral("grossingTemplateTile_") + t.tempID);
            tile->setProperty("chosen", chosen);
            tile->setAutoDefault(false);
            tile->setMinimumHeight(48);
            tile->setStyleSheet(
                QStringLiteral(
                    "QPushButton { border: 1.3px solid #5792C0; border-radius: 10px; background: %1; "
                    "color: %2; font-size: 16px; padding: 0 8px; }")
                    .arg(chosen ? Theme::brandBlue.name() : QStringLiteral("white"),
                         chosen ? QStringLiteral("white") : QStringLiteral("rgba(87, 146, 192, 204)")));
            connect(tile, &QPushButton::clicked, this, [this, t] { tapped(t); });
            grid->addWidget(tile, i / columns, i % columns);
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        column->addLayout(grid);
    }
    column->addStretch(1);
    m_scroll->setWidget(list);
}

void GrossingTemplateDialogue::choose(const GrossTemplatesModel& chosen)
{
    const Completion completion = m_completion;
    closeWith(chosen.tempID);
    if (completion)
        completion(chosen);
}

void GrossingTemplateDialogue::tapped(const GrossTemplatesModel& chosen)
{
    if (m_asking)
        return;
    const auto tap =
        TemplatePickerRules::onTap(chosen, m_chosenId, Utils::isGrossDescriptionEmpty(), m_descriptionEdited);
    if (tap == TemplatePickerRules::Tap::apply) {
        choose(chosen);
        return;
    }
    PopupRequest ask;
    ask.popupType = CommonPopupType::info;
    ask.width = 500;
    ask.showCloseIcon = false;
    ask.message = TemplatePickerRules::kOverwriteQuestion;
    ask.clearPopupOpenOnClose = false; // the picker beneath is still open
    ask.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes"), ThemeColor::brandBlue, true},
                   PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey}};
    m_asking = true;
    detach(
        [](QPointer<GrossingTemplateDialogue> self, PopupRequest ask,
           GrossTemplatesModel chosen) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
            if (!self)
                co_return;
            self->m_asking = false;
            if (!answer.is(QStringLiteral("Yes")))
                co_return;
            Utils::updateLastUpdatedTime();
            self->choose(chosen);
        }(QPointer<GrossingTemplateDialogue>(this), ask, chosen),
        QStringLiteral("Error choosing the template: "));
}

bool GrossingTemplateDialogue::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !enterHeld() && !m_asking) {
        Utils::updateLastUpdatedTime();
        closeWith();
        return true;
    }
    return false;
}

#include "moc_GrossingTemplateDialogue.cpp"
