/*
 * Builds the bubble that explains a slide's failed validation and carries out what the user picks
 * in it. showValidationPopUp() binds the record to a set of callbacks, the constructor turns the
 * verdict into messages and buttons, and a tap closes the popup before its callback runs. Ignore,
 * remove and rescan send an event to the bloc straight away. Override, isolate and assign are
 * coroutines that wait for data or for a dialog, so they check again that the screen is open and
 * the record still listed before they act.
 */
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly/IsolateSlidesDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace {

constexpr int kPointer = 10; // how far the bubble's pointer reaches out on the right

// The speech bubble: white, grey outline, a pointer on the right near the bottom.
class Bubble final : public QWidget {
public:
    explicit Bubble(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("bulkValidationBubble"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Leaves 1 px around for the outline and kPointer on the right: in a widget 300 wide the
        // box ends at 289 and the pointer's tip at 299.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -kPointer - 1, -1);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        QPainterPath pointer;
        const qreal tipY = box.bottom() - 18;
        // Starts 1 px inside the box, so that the two shapes overlap and unite into one outline
        // without a line across the joint.
        pointer.moveTo(box.right() - 1, tipY - 9);
        pointer.lineTo(box.right() + kPointer, tipY);
        pointer.lineTo(box.right() - 1, tipY + 9);
        pointer.closeSubpath();
        path = path.united(pointer);
        p.setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
        p.setBrush(Qt::white);
        p.drawPath(path);
    }
};

struct ActionLook {
    QString icon;
    QString colour; // empty: the image keeps its own colours
};

ActionLook lookOf(validation_card::CardAction action)
{
    using validation_card::CardAction;
    switch (action) {
    case CardAction::assign:
        return {QStringLiteral("assets/case_assembly/assign.svg"), QString()};
    case CardAction::remove:
        return {QStringLiteral("assets/case_assembly/action_remove.svg"), ThemeColor::actionRemove};
    case CardAction::isolate:
        return {QStringLiteral("assets/case_assembly/pause_circle.svg"), ThemeColor::validationSelected};
    case CardAction::ignore:
        return {QStringLiteral("assets/case_assembly/action_ignore.svg"), ThemeColor::actionAmber};
    case CardAction::override:
        return {QStringLiteral("assets/case_assembly/action_override.svg"), ThemeColor::actionAmber};
    }
    // Reached only by a value outside the listed ones. With no default case above, a compiler can
    // warn when a new action is left out.
    return {};
}

// The result becomes part of the button's object name, so changing a string here renames the
// widget.
QString actionName(validation_card::CardAction action)
{
    using validation_card::CardAction;
    switch (action) {
    case CardAction::assign:
        return QStringLiteral("assign");
    case CardAction::remove:
        return QStringLiteral("remove");
    case CardAction::isolate:
        return QStringLiteral("isolate");
    case CardAction::ignore:
        return QStringLiteral("ignore");
    case CardAction::override:
        return QStringLiteral("override");
    }
    return QString();
}

// The record is still drawn: the screen is open and the verified list still holds it.
bool stillShown(const QPointer<QWidget>& screen, const BulkEntry& record)
{
    // The QPointer turns null when the screen is destroyed, which can happen while a coroutine
    // waits.
    if (!screen)
        return false;
    // Reads the bloc's present state and compares keys only, so a record whose other fields have
    // changed in the meantime still counts as shown.
    for (const BulkEntry& e : CorvaLog::current().get<CaseAssemblyBulkBloc>().state().verifiedList)
        if (e.key == record.key)
            return true;
    return false;
}

} // namespace

BulkModeValidationPopUp::BulkModeValidationPopUp(QWidget* window, const ValidationResultModal& verdict,
                                                 BulkValidationPopUpActions actions, QWidget* anchor,
                                                 QRect anchorRect)
    : OverlayDialog(window, Qt::transparent, true), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("bulkValidationPopUp"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("bulkValidationPanel"));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new Bubble(frame);
    outer->addWidget(bubble);
    auto* column = new QVBoxLayout(bubble);
    // The right margin adds the pointer's reach, 24 + 10 = 34, because the bubble widget is wider
    // than its visible box.
    column->setContentsMargins(16, 16, 24 + kPointer, 32);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(bulkvalidation::header(verdict), bubble);
    title->setObjectName(QStringLiteral("bulkValidationTitle"));
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(ThemeColor::badgeRed));
    header->addWidget(title, 1);
    auto* close = new QToolButton(bubble);
    close->setObjectName(QStringLiteral("bulkValidationClose"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/close.svg"), QSize(18, 18))));
    // An empty action: run() then does no more than close the popup.
    connect(close, &QToolButton::clicked, this, [this] { run({}); });
    header->addWidget(close);
    column->addLayout(header);

    for (const QString& line : validation_card::messages(verdict)) {
        auto* message = new QLabel(line, bubble);
        message->setObjectName(QStringLiteral("bulkValidationMessage"));
        message->setWordWrap(true);
        message->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px;").arg(ThemeColor::validationMessage));
        column->addWidget(message);
    }

    // The field exists only when a rescan callback was supplied; m_rescan is tested again at the
    // end for the same reason.
    if (m_actions.rescan) {
        m_rescan = new QLineEdit(bubble);
        m_rescan->setObjectName(QStringLiteral("bulkRescanField"));
        m_rescan->setPlaceholderText(bulkvalidation::kRescanHint);
        m_rescan->setStyleSheet(
            QStringLiteral("border: 2px solid %1; padding: 6px;").arg(ThemeColor::lightBlue));
        connect(m_rescan, &QLineEdit::returnPressed, this, [this] {
            const QString text = m_rescan->text();
            // Return on blank input leaves the popup open.
            if (text.trimmed().isEmpty())
                return;
            // The callback belongs to the popup, so it is copied, like the text, before closing;
            // nothing of the popup is used after closeRoute().
            auto rescan = m_actions.rescan;
            closeRoute();
            rescan(text);
        });
        column->addWidget(m_rescan);
    }

    auto* actionsTitle = new QLabel(QStringLiteral("Actions"), bubble);
    actionsTitle->setStyleSheet(QStringLiteral("color: black; font-size: 14px; font-weight: 600;"));
    actionsTitle->setVisible(!bulkvalidation::popupActions(verdict).isEmpty());
    column->addWidget(actionsTitle);
    // The buttons flow in rows of at most two inside the popup's width.
    QHBoxLayout* row = nullptr;
    int inRow = 0;
    for (const validation_card::ActionButton& action : bulkvalidation::popupActions(verdict)) {
        // Stays empty if the matching callback was not supplied; the button then just closes the
        // popup.
        std::function<void()> handler;
        switch (action.action) {
        case validation_card::CardAction::assign:
            handler = m_actions.assign;
            break;
        case validation_card::CardAction::remove:
            handler = m_actions.remove;
            break;
        case validation_card::CardAction::isolate:
            handler = m_actions.isolate;
            break;
        case validation_card::CardAction::ignore:
            handler = m_actions.ignore;
            break;
        case validation_card::CardAction::override:
            handler = m_actions.override;
            break;
        }
        // Starts a new row for the first button and after each second one: three buttons make a
        // row of two and a row of one.
        if (!row || inRow == 2) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            column->addLayout(row);
            inRow = 0;
        }
        const ActionLook look = lookOf(action.action);
        auto* button = new QToolButton(bubble);
        button->setObjectName(QStringLiteral("bulkValidationAction_") + actionName(action.action));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QIcon(Utils::svgPixmap(
            look.icon, QSize(20, 20),
            look.colour.isEmpty() ? std::optional<QColor>() : std::optional<QColor>(QColor(look.colour)))));
        button->setIconSize(QSize(20, 20));
        // The label is cut at 130 px; the tooltip and the actionValue property are given the uncut
        // action text.
        button->setText(
            Utils::buttonText(button->fontMetrics().elidedText(action.text, Qt::ElideRight, 130)));
        button->setToolTip(Utils::plainToolTip(action.text));
        button->setProperty("actionValue", action.text);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: 0.8px solid rgba(0,0,0,64); border-radius: 16px;"
                           " padding: 6px 10px; color: black; background: white; }"));
        connect(button, &QToolButton::clicked, this, [this, handler] { run(handler); });
        row->addWidget(button);
        ++inRow;
    }
    // Only the last row gets the stretch, which keeps a lone button at the left.
    if (row)
        row->addStretch();

    // 260 to 380 wide, its bottom right corner at the button's bottom left corner.
    frame->setMinimumWidth(260);
    frame->setMaximumWidth(380);
    frame->adjustSize();
    QWidget* host = OverlayDialog::hostWindow(window);
    // Without a host window or an anchor no alignment is set here, and the panel stays where
    // OverlayDialog places it.
    if (host && anchor) {
        // A rectangle narrows the anchor to a part of it, such as a button painted on a list;
        // otherwise the whole widget counts.
        const QRect at = anchorRect.isValid() ? anchorRect : anchor->rect();
        // QRect::bottomLeft() lies on the last pixel row inside the rectangle, so one more pixel
        // gives its lower edge.
        const QPoint corner = anchor->mapTo(host, at.bottomLeft() + QPoint(0, 1));
        const QSize size = frame->sizeHint().boundedTo(QSize(380, host->height())).expandedTo(QSize(260, 0));
        // With the corner at (700, 500) and a size of 300 by 200 the popup sits at left 400, top
        // 300. With the corner at x = 200 the left would be -100 and becomes 0, so the popup then
        // covers part of the anchor.
        const int left = std::max(0, corner.x() - size.width());
        // The inner max keeps the upper bound from falling below 0, as std::clamp needs its bounds
        // in order.
        const int top =
            std::clamp(corner.y() - size.height(), 0, std::max(0, host->height() - size.height()));
        setPanelAlignment(Qt::AlignLeft | Qt::AlignTop, QMargins(left, top, 0, 0));
    }
    // Queued, because the popup is not shown until after the constructor; the focus is then set
    // from the event loop.
    if (m_rescan)
        QMetaObject::invokeMethod(m_rescan, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

BulkModeValidationPopUp::~BulkModeValidationPopUp() = default;

// `action` can refer to a handler held by a button's connection, which goes away with the button.
// The local copy keeps it valid after closeRoute(), whenever the popup is destroyed.
void BulkModeValidationPopUp::run(const std::function<void()>& action)
{
    // Each action closes the popup first.
    const std::function<void()> copy = action;
    closeRoute();
    if (copy)
        copy();
}

BulkModeValidationPopUp* BulkValidationActions::showValidationPopUp(const BulkEntry& record, QWidget* anchor,
                                                                    const ValidationResultModal& verdict,
                                                                    QWidget* screen, QRect anchorRect)
{
    // Guards the screen for the coroutines below, which may resume after it has been closed.
    QPointer<QWidget> shown(screen);
    BulkValidationPopUpActions actions;
    // The callbacks hold the record by value, so they do not depend on the list's model keeping
    // it.
    actions.ignore = [record] { ignore(record); };
    actions.remove = [record] { remove(record); };
    actions.override = [record, shown] {
        // A click handler cannot await the task, so it is handed to detach() together with a text
        // that tells the actions apart in an error.
        detach(overridePreviousState(record, shown), QStringLiteral("Error in the bulk override: "));
    };
    actions.isolate = [record, shown] {
        detach(isolate(record, shown), QStringLiteral("Error in the bulk isolate: "));
    };
    actions.assign = [record, shown] {
        detach(assign(record, shown), QStringLiteral("Error in the bulk assign: "));
    };
    // Only a barcode mismatch gets this callback, and with it the rescan field in the popup.
    if (record.item.isBarCodeMisMatch)
        actions.rescan = [record](QString text) { rescan(text, record); };
    auto* popup = new BulkModeValidationPopUp(OverlayDialog::hostWindow(anchor ? anchor : screen), verdict,
                                              actions, anchor, anchorRect);
    popup->showRoute();
    return popup;
}

// Runs straight from the tap with no wait in between, so unlike the coroutines below it does not
// check the record again. The same goes for remove().
void BulkValidationActions::ignore(const BulkEntry& record)
{
    CorvaLog::current().get<CaseAssemblyBulkBloc>().add(
        ValidationActionSubmitted{record, ValidationActionEnum::ignore, QString()});
}

void BulkValidationActions::remove(const BulkEntry& record)
{
    CorvaLog::current().get<CaseAssemblyBulkBloc>().add(
        ValidationActionSubmitted{record, ValidationActionEnum::remove, QString()});
}

void BulkValidationActions::rescan(const QString& text, const BulkEntry& record)
{
    // When the rules give no event for the text, nothing is sent.
    if (const std::optional<SlideFetchRequested> event = bulkvalidation::rescan(text, record))
        CorvaLog::current().get<CaseAssemblyBulkBloc>().add(*event);
}

// Record and screen are taken by value: a coroutine's frame keeps its own copies, while references
// could dangle after the first co_await.
QCoro::Task<> BulkValidationActions::overridePreviousState(BulkEntry record, QPointer<QWidget> screen)
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    // The screen may have closed during the wait, and it is needed next as the dialog's host.
    if (!user || !screen)
        co_return;
    OverrideReasonArgs args;
    // The templates are the organisation's: its id, not the user's, selects them.
    args.labOrgId = QString::number(user->organizationId);
    args.caseId = record.item.caseId;
    args.caseStatus = QString();
    args.materialId = record.item.slideMaterialId;
    args.materialName = record.item.accessionNumber;
    args.sequenceLabel = record.item.slideSequenceLabel;
    args.moduleName = ModuleName::caseassembly;
    args.recordAudit = false;
    args.closeOnlySelf = true; // the bulk screen beneath stays
    const auto [done, reason] =
        co_await OverridePreviousStateValidationCmtPopup::open(OverlayDialog::hostWindow(screen), args);
    // The dialog can stay open for long, so the reason is dropped if the user backed out, the
    // screen closed or the record left the list meanwhile.
    if (!done || !stillShown(screen, record))
        co_return;
    CorvaLog::current().get<CaseAssemblyBulkBloc>().add(PreviousStateReasonSubmitted{reason, record});
}

QCoro::Task<> BulkValidationActions::isolate(BulkEntry record, QPointer<QWidget> screen)
{
    // Looked up by the slide's label, whereas assign() uses the accession number.
    const std::optional<CaseModel> found = co_await bulkvalidation::readCaseForCard(
        CorvaLog::current().get<CaseassemblyAreaRepo>(), record.item.slideSequenceLabel);
    if (!found || !stillShown(screen, record))
        co_return;
    IsolateSlidesConfig config;
    // Groups, pathologist and status come from the case just read, not from the list's record,
    // which does not supply them here.
    config.slideGroups = isolation::slideGroups(*found);
    config.pathAccountId = found->pathAccountId;
    config.pathologistId = found->pathologistId;
    config.pathologistName = found->pathologistName;
    config.caseStatus = found->caseStatus;
    config.bulkItem = record;
    config.bulk = true;
    // Read after the wait, so the ids match the list as it is when the dialog opens.
    config.bulkVerifiedMaterialIds = bulkvalidation::verifiedMaterialIds(
        CorvaLog::current().get<CaseAssemblyBulkBloc>().state(), record.item.caseId);
    // `screen` is not null here: stillShown() has tested it and there is no co_await in between.
    IsolateSlidesDialog::open(screen, config);
}

QCoro::Task<> BulkValidationActions::assign(BulkEntry record, QPointer<QWidget> screen)
{
    const std::optional<CaseModel> found = co_await bulkvalidation::readCaseForCard(
        CorvaLog::current().get<CaseassemblyAreaRepo>(), record.item.accessionNumber);
    if (!found)
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(assignDelayMs));
    // One check after both waits covers the reading of the case as well as the delay.
    if (!stillShown(screen, record))
        co_return;
    CorvaLog::current().get<PathAssignmentOpener>().show(bulkvalidation::assignEvent(*found, record), screen);
}

#include "moc_BulkModeValidationPopUp.cpp"
