#include "view/case_tags/CaseTagsView.h"

#include "app/CorvaLog.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PanelIcons.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_tags/bloc/CaseTagsRules.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/PanelParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* kPathProperty = "tagPath";
const char* kValueProperty = "tagValueObject";

bool holdsNothingVisible(QWidget* focus)
{
    return !focus || !focus->isVisible() || focus->width() == 0;
}

} // namespace

CaseTagsView::CaseTagsView(QWidget* window, qint64 caseId)
    : OverlayDialog(window, Theme::whiteVeil, false), m_bloc(CorvaLog::current().get<CasetagsBloc>()),
      m_caseId(caseId)
{
    setObjectName(QStringLiteral("caseTagsDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("caseTagsPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#caseTagsPanel { background: white; border: 1px solid %1; border-radius: 12px; }")
            .arg(Theme::lightBlue.name()));
    frame->setFixedWidth(area.width() * 3 / 4);
    frame->setFixedHeight(area.height() * 3 / 4);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 14, 20, 18);
    layout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Case Tags"), frame);
    title->setObjectName(QStringLiteral("caseTagsTitle"));
    title->setFont(Utils::pixelFont(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    titleRow->addWidget(title, 1);
    m_close = new QToolButton(frame);
    m_close->setObjectName(QStringLiteral("caseTagsClose"));
    m_close->setIcon(PanelIcons::icon(PanelIcons::Kind::close, 24, Qt::black));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(QStringLiteral("QToolButton:focus { border: 2px solid %1; border-radius: 6px; }")
                               .arg(Theme::brandBlue.name()));
    connect(m_close, &QToolButton::clicked, this, &CaseTagsView::closeDialog);
    titleRow->addWidget(m_close);
    layout->addLayout(titleRow);

    m_list = new QScrollArea(frame);
    m_list->setObjectName(QStringLiteral("caseTagsList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_list);
    content->setObjectName(QStringLiteral("caseTagsListContent"));
    content->setStyleSheet(QStringLiteral("#caseTagsListContent { background: white; }"));
    m_listLayout = new QVBoxLayout(content);
    m_listLayout->setContentsMargins(4, 4, 12, 4);
    m_listLayout->setSpacing(6);
    m_list->setWidget(content);
    layout->addWidget(m_list, 1);

    m_save = new QPushButton(QStringLiteral("Save"), frame);
    m_save->setObjectName(QStringLiteral("caseTagsSave"));
    m_save->setFont(Utils::pixelFont(16, QFont::DemiBold));
    m_save->setMinimumSize(120, 40);
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; }"
                                         "QPushButton:focus { border: 3px solid %2; }")
                              .arg(Theme::brandBlue.name(), Theme::brandOrange.name()));
    connect(m_save, &QPushButton::clicked, this, &CaseTagsView::save);
    layout->addWidget(m_save, 0, Qt::AlignRight);

    connect(&m_bloc, &BlocBase::stateChanged, this, &CaseTagsView::render);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    qApp->installEventFilter(this);
    // Edits left from an earlier opening are dropped.
    m_bloc.add(ToggleCaseTags{std::nullopt, false, m_caseId});
    render();
    m_highlight = CaseTagsRules::kFirstPath;
    styleValues();
}

CaseTagsView::~CaseTagsView()
{
    qApp->removeEventFilter(this);
    // Deleting the focused value moves the focus before QObject drops the connection.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

CaseTagsView* CaseTagsView::open(QWidget* anyWidget, qint64 caseId)
{
    auto* dialog = new CaseTagsView(anyWidget, caseId);
    Utils::setPopupOpen(true);
    // However it closes, scans go through again.
    connect(dialog, &QDialog::finished, dialog, [] { Utils::setPopupOpen(false); });
    // A sign-out replaces every screen: the dialog goes with the one it was opened from.
    dialog->closeWhenHidden(anyWidget);
    dialog->showRoute();
    dialog->focusFirstValue();
    return dialog;
}

void CaseTagsView::render()
{
    const auto* loaded = std::get_if<CaseTagsLoaded>(&m_bloc.state());
    m_list->setVisible(loaded);
    if (!loaded) {
        m_save->setVisible(false);
        return;
    }
    if (m_builtFor != loaded->organizationTags)
        buildValues(loaded->organizationTags);
    m_save->setVisible(!loaded->newCaseTags.isEmpty());
    m_save->setEnabled(!m_saveRunning);
    styleValues();
}

void CaseTagsView::buildValues(const QJsonArray& organizationTags)
{
    m_builtFor = organizationTags;
    PanelParts::clearLater(m_listLayout);
    m_values.clear();
    m_paths.clear();
    QWidget* content = m_list->widget();
    QString lastGroup;
    QString lastSubGroup;
    for (const CaseTagsRules::TagValueEntry& entry : CaseTagsRules::entries(organizationTags)) {
        const QStringList at = entry.path.split(QLatin1Char('|'));
        const QString groupKey = at[0];
        const QString subKey = at[0] + QLatin1Char('|') + at[1];
        if (groupKey != lastGroup) {
            auto* heading = new QLabel(entry.group.value(QStringLiteral("tagName")).toString(), content);
            heading->setObjectName(QStringLiteral("caseTagGroup"));
            heading->setTextFormat(Qt::PlainText);
            heading->setFont(Utils::pixelFont(18, QFont::Bold));
            m_listLayout->addWidget(heading);
            lastGroup = groupKey;
        }
        if (subKey != lastSubGroup) {
            auto* heading = new QLabel(entry.subGroup.value(QStringLiteral("tagName")).toString(), content);
            heading->setObjectName(QStringLiteral("caseTagSubGroup"));
            heading->setTextFormat(Qt::PlainText);
            heading->setFont(Utils::pixelFont(16, QFont::DemiBold));
            heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::mutedText.name()));
            m_listLayout->addWidget(heading);
            lastSubGroup = subKey;
        }
        auto* button = new QPushButton(
            Utils::buttonText(entry.value.value(QStringLiteral("tagValue")).toVariant().toString()), content);
        button->setObjectName(QStringLiteral("caseTagValue_") + entry.path);
        button->setProperty(kPathProperty, entry.path);
        button->setProperty(kValueProperty, entry.value.toVariantMap());
        button->setFixedHeight(50);
        button->setFont(Utils::pixelFont(16, QFont::Medium));
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        const QJsonObject value = entry.value;
        const QString path = entry.path;
        connect(button, &QPushButton::clicked, this, [this, value, path] {
            const auto* loaded = std::get_if<CaseTagsLoaded>(&m_bloc.state());
            if (!loaded || m_saveRunning)
                return;
            setHighlight(path);
            const bool active = CaseTagsRules::isActive(
                CaseTagsRules::workingList(loaded->caseTags, loaded->newCaseTags), value);
            m_bloc.add(ToggleCaseTags{value, active, m_caseId});
        });
        m_listLayout->addWidget(button);
        m_values.append(button);
        m_paths.insert(button, entry.path);
    }
    m_listLayout->addStretch(1);
    // Focus order: the values in display order, Save, then the close button.
    QWidget* previous = nullptr;
    for (QPushButton* b : std::as_const(m_values)) {
        if (previous)
            QWidget::setTabOrder(previous, b);
        previous = b;
    }
    if (previous)
        QWidget::setTabOrder(previous, m_save);
    QWidget::setTabOrder(m_save, m_close);
}

void CaseTagsView::styleValues()
{
    const auto* loaded = std::get_if<CaseTagsLoaded>(&m_bloc.state());
    if (!loaded)
        return;
    const QList<CaseTagModel>& working = CaseTagsRules::workingList(loaded->caseTags, loaded->newCaseTags);
    const QList<CaseTagsRules::TagValueEntry> entries = CaseTagsRules::entries(loaded->organizationTags);
    for (qsizetype i = 0; i < entries.size() && i < m_values.size(); ++i) {
        const auto& e = entries[i];
        const bool active = CaseTagsRules::isActive(working, e.value);
        const auto c = CaseTagsRules::colours(e.group, e.subGroup, e.value, active);
        const bool highlighted = e.path == m_highlight;
        QPushButton* b = m_values[i];
        b->setProperty("active", active);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; "
                                        "border-radius: 8px; text-align: left; padding-left: 16px; }")
                             .arg(QColor::fromRgba(c.background).name(QColor::HexArgb),
                                  QColor::fromRgba(c.text).name(QColor::HexArgb),
                                  highlighted ? QStringLiteral("3") : QStringLiteral("1"),
                                  highlighted ? Theme::brandBlue.name() : Theme::lightBlue.name()));
    }
}

void CaseTagsView::setHighlight(const QString& path)
{
    if (m_highlight == path)
        return;
    m_highlight = path;
    styleValues();
}

void CaseTagsView::focusFirstValue()
{
    if (m_values.isEmpty())
        return;
    m_list->verticalScrollBar()->setValue(0);
    m_values.first()->setFocus(Qt::TabFocusReason);
    setHighlight(m_paths.value(m_values.first()));
}

void CaseTagsView::focusChanged(QWidget* now)
{
    if (auto* button = qobject_cast<QPushButton*>(now); button && m_paths.contains(button))
        setHighlight(m_paths.value(button));
    else if (holdsNothingVisible(now) || now == m_save || now == m_close || isAncestorOf(now))
        setHighlight(QString());
}

bool CaseTagsView::eventFilter(QObject* watched, QEvent* event)
{
    // Tab while nothing visible holds the focus brings it back to the first value.
    if (event->type() == QEvent::KeyPress && isTopRoute()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && holdsNothingVisible(QApplication::focusWidget())) {
            QTimer::singleShot(0, this, &CaseTagsView::focusFirstValue);
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void CaseTagsView::save()
{
    if (m_saveRunning)
        return;
    m_saveRunning = true;
    m_save->setEnabled(false);
    const QPointer<CaseTagsView> self(this);
    // The dialog stays under the loading overlay until the save ends; a failed save keeps it
    // open with the edits.
    m_bloc.add(SaveCaseTagsCommonEvent{[self](bool saved) {
        if (!self)
            return;
        self->m_saveRunning = false;
        self->m_save->setEnabled(true);
        if (saved) {
            Utils::setPopupOpen(false);
            self->closeRoute();
        }
    }});
}

void CaseTagsView::closeDialog()
{
    const auto* loaded = std::get_if<CaseTagsLoaded>(&m_bloc.state());
    // Edits a save may have stored are not called discarded: the user would add them again.
    const bool edited = loaded && !loaded->newCaseTags.isEmpty() && !m_bloc.isUnconfirmed(loaded->caseId);
    Utils::setPopupOpen(false);
    closeRoute();
    if (edited)
        Utils::showSnackBar(kChangesDiscarded);
}

void CaseTagsView::dismissRequested()
{
    if (!m_saveRunning)
        closeDialog();
}

#include "moc_CaseTagsView.cpp"
