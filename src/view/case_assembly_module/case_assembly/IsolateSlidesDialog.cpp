#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

IsolateSlidesDialog* IsolateSlidesDialog::open(QWidget* anchor, IsolateSlidesConfig config)
{
    auto* dialog = new IsolateSlidesDialog(OverlayDialog::hostWindow(anchor), std::move(config));
    dialog->showRoute();
    return dialog;
}

IsolateSlidesDialog::IsolateSlidesDialog(QWidget* window, IsolateSlidesConfig config)
    : OverlayDialog(window, Theme::veil, false), m_config(std::move(config))
{
    setObjectName(QStringLiteral("isolateSlidesDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("isolateSlidesPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#isolateSlidesPanel { background: white; border-radius: 12px; }"));
    frame->setFixedWidth(area.width() * 8 / 10);
    frame->setMaximumHeight(std::min(700, area.height()));

    auto* layout = new QVBoxLayout(frame);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Isolate Slides"), frame);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    header->addStretch();
    header->addWidget(title);
    header->addStretch();
    auto* close = new QToolButton(frame);
    close->setObjectName(QStringLiteral("isolateSlidesClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(); });
    header->addWidget(close);
    layout->addLayout(header);

    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    auto* reasonBox = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Reason"), frame);
    reasonBox->addWidget(caption);
    m_reason = new QPlainTextEdit(frame);
    m_reason->setObjectName(QStringLiteral("isolateReason"));
    m_reason->setPlaceholderText(QStringLiteral("Enter here"));
    reasonBox->addWidget(m_reason, 1);
    m_chips = new QWidget(frame);
    m_chips->setObjectName(QStringLiteral("isolateChips"));
    new QHBoxLayout(m_chips);
    reasonBox->addWidget(m_chips);
    body->addLayout(reasonBox, 2);

    auto* slides = new QVBoxLayout;
    slides->addWidget(new QLabel(QStringLiteral("Scanned slides"), frame));
    slides->addWidget(new QLabel(QStringLiteral("All the below slides will be isolated."), frame));
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    const QList<isolation::GroupCard> cards =
        isolation::groupCards(m_config.slideGroups, m_config.bulk, m_config.bulkVerifiedMaterialIds);
    if (cards.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("There are no newly verified slides to isolate."), list);
        none->setObjectName(QStringLiteral("isolateNoSlides"));
        none->setWordWrap(true);
        listLayout->addWidget(none);
    }
    for (const isolation::GroupCard& card : cards) {
        if (!card.shown)
            continue;
        auto* group = new QLabel(list);
        group->setObjectName(QStringLiteral("isolateGroup"));
        QStringList lines{QStringLiteral("<b>%1</b>").arg(card.name.toHtmlEscaped())};
        for (const isolation::SlideRow& row : card.rows)
            lines << QStringLiteral("<span style='color:%1'>%2 ✔</span> %3")
                         .arg(ThemeColor::successGreen, row.badge.toHtmlEscaped(), row.name.toHtmlEscaped());
        group->setText(lines.join(QStringLiteral("<br>")));
        listLayout->addWidget(group);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    slides->addWidget(scroll, 1);
    body->addLayout(slides, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_isolate = new QPushButton(QStringLiteral("Isolate"), frame);
    m_isolate->setObjectName(QStringLiteral("isolateButton"));
    connect(m_isolate, &QPushButton::clicked, this, [this] { submit(false); });
    buttons->addWidget(m_isolate);
    if (isolation::canUnassign(m_config.pathAccountId, m_config.pathologistId) && !m_config.isolateCallback) {
        m_unassign = new QPushButton(QStringLiteral("Unassign and Isolate"), frame);
        m_unassign->setObjectName(QStringLiteral("unassignIsolateButton"));
        connect(m_unassign, &QPushButton::clicked, this, [this] { submit(true); });
        buttons->addWidget(m_unassign);
    }
    layout->addLayout(buttons);

    connect(m_reason, &QPlainTextEdit::textChanged, this, &IsolateSlidesDialog::redrawButtons);
    redrawButtons();

    auto& templates = CorvaLog::current().get<IsolationReasonsTemplateBloc>();
    connect(&templates, &BlocBase::stateChanged, this, &IsolateSlidesDialog::redrawChips);
    redrawChips();
    detach(
        [](QPointer<IsolateSlidesDialog> self) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self || !user)
                co_return;
            CorvaLog::current().get<IsolationReasonsTemplateBloc>().add(
                GetIsolationReasonsTemplateEvent{QString::number(user->organizationId)});
        }(this),
        QStringLiteral("Error loading the isolation reasons: "));
}

void IsolateSlidesDialog::redrawButtons()
{
    const bool enabled = !m_reason->toPlainText().trimmed().isEmpty();
    m_isolate->setEnabled(enabled);
    if (m_unassign)
        m_unassign->setEnabled(enabled);
}

void IsolateSlidesDialog::redrawChips()
{
    auto& templates = CorvaLog::current().get<IsolationReasonsTemplateBloc>();
    // The chip that was tapped may still be running its handler: hide it and delete later.
    for (QWidget* old : m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->setProperty("gone", true);
        old->hide();
        old->deleteLater();
    }
    auto* row = static_cast<QHBoxLayout*>(m_chips->layout());
    if (templates.isLoading()) {
        row->addWidget(new QLabel(QStringLiteral("Loading…"), m_chips));
        return;
    }
    const QList<OrganizationCommentsModel> list = templates.templates();
    m_chips->setVisible(!list.isEmpty());
    for (const OrganizationCommentsModel& t : list) {
        auto* chip = new QToolButton(m_chips);
        chip->setObjectName(QStringLiteral("isolateChip"));
        chip->setText(Utils::buttonText(t.templateName));
        chip->setCheckable(true);
        chip->setChecked(m_selected.contains(t.id));
        const qint64 id = t.id;
        const QString description = t.description;
        connect(chip, &QToolButton::clicked, this, [this, id, description] { toggleChip(id, description); });
        row->addWidget(chip);
    }
}

void IsolateSlidesDialog::toggleChip(qint64 id, const QString& description)
{
    QTextCursor cursor = m_reason->textCursor();
    if (m_selected.contains(id)) {
        m_selected.remove(id);
        m_reason->setPlainText(isolation::removeTemplate(m_reason->toPlainText(), description));
        cursor = m_reason->textCursor();
        cursor.movePosition(QTextCursor::End);
    } else {
        m_selected.insert(id);
        const isolation::ReasonEdit edit = isolation::insertTemplate(
            m_reason->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), description);
        m_reason->setPlainText(edit.text);
        cursor = m_reason->textCursor();
        cursor.setPosition(edit.cursor);
    }
    m_reason->setTextCursor(cursor);
    m_reason->setFocus();
    redrawChips();
}

void IsolateSlidesDialog::submit(bool unassign)
{
    const QString reason = m_reason->toPlainText().trimmed();
    if (reason.isEmpty())
        return;
    if (m_config.isolateCallback) {
        m_config.isolateCallback(reason);
        return;
    }
    if (m_config.bulk && m_config.bulkItem && !unassign) {
        CorvaLog::current().get<CaseAssemblyBulkBloc>().add(
            ValidationActionSubmitted{*m_config.bulkItem, ValidationActionEnum::isolate, reason});
        closeRoute();
        return;
    }
    UpdateIsolatedStatusEvent event{unassign,
                                    QString::number(m_config.pathAccountId),
                                    QString::number(m_config.pathologistId),
                                    m_config.pathologistName,
                                    m_config.caseStatus,
                                    reason,
                                    std::nullopt,
                                    false};
    if (m_config.bulk && m_config.bulkItem) {
        event.item = m_config.bulkItem;
        event.isBulkMode = true;
    }
    // Closed first: the pane then closes the validations view beneath.
    closeRoute();
    CorvaLog::current().get<CaseAssemblyAreaBloc>().add(event);
}

#include "moc_IsolateSlidesDialog.cpp"
