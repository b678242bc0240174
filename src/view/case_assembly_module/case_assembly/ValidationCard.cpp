/*
 * Builds the whole card in the constructor, from top to bottom: a header row with label, accession
 * and stain, a divider, the messages, then the action buttons in rows. The texts and the list of
 * offered actions come from the validation_card functions, while the callbacks come from the
 * caller's ValidationCardActions, and the switch over the actions joins the two. Nothing is
 * redrawn afterwards: the selection and the finding are fixed at construction, so a change to
 * either needs a new card.
 */
#include "view/case_assembly_module/case_assembly/ValidationCard.h"

#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* boldText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(12);
    label->setFont(font);
    return label;
}

// A small flow of buttons: rows of at most four keep the card's width in check.
constexpr int kButtonsPerRow = 4;

} // namespace

QString ValidationCard::convertLabel(const QString& label)
{
    return validation_card::convertLabel(label);
}

ValidationCard::ValidationCard(const ValidationResultModal& result, ValidationCardActions actions,
                               bool selected, const QString& slideLabelId, const QString& accessionNumber,
                               QWidget* parent)
    : QFrame(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("validationCard"));
    // The frame below is written from the `selected` argument, not selected on this property, so
    // setting the property later would not change the border.
    setProperty("slideLabelId", slideLabelId);
    setProperty("selected", selected);
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the box to the card itself. QLabel is a QFrame too, so a rule without
    // it would give each label inside the card its own border.
    setStyleSheet(
        QStringLiteral("#validationCard { background: white; border-radius: 10px; border: %1 solid %2; }")
            .arg(selected ? QStringLiteral("2px") : QStringLiteral("1.2px"),
                 selected ? ThemeColor::validationSelected : ThemeColor::validationBorder));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 138));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(2);
    // The card takes ownership of the effect, and a widget holds only one: setting another deletes
    // this one.
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    QLabel* shortLabel = boldText(convertLabel(slideLabelId), this);
    shortLabel->setObjectName(QStringLiteral("validationCardLabel"));
    header->addWidget(shortLabel);
    header->addSpacing(12);
    auto* barcode = new QLabel(this);
    barcode->setPixmap(
        Utils::svgPixmap(QStringLiteral("assets/case_assembly/img_barcode.svg"), QSize(18, 18)));
    header->addWidget(barcode);
    header->addSpacing(8);
    header->addWidget(boldText(accessionNumber, this));
    header->addSpacing(12);
    auto* stain = new QLabel(this);
    stain->setPixmap(Utils::svgPixmap(QStringLiteral("assets/case_assembly/img_stain.svg"), QSize(25, 22)));
    header->addWidget(stain);
    header->addSpacing(6);
    header->addWidget(boldText(result.slideStainName, this));
    // The stretch takes up the spare width, so the header's parts stay together on the left.
    header->addStretch();
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::validationBorder));
    column->addWidget(divider);
    column->addSpacing(8);

    for (const QString& line : validation_card::messages(result)) {
        auto* message = new QLabel(line, this);
        message->setObjectName(QStringLiteral("validationMessage"));
        // Wrapping lets a long message grow downwards instead of forcing the card wider.
        message->setWordWrap(true);
        message->setContentsMargins(10, 2, 10, 2);
        message->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px;").arg(ThemeColor::validationMessage));
        column->addWidget(message);
    }

    auto* actionsBox = new QVBoxLayout;
    actionsBox->setContentsMargins(12, 8, 12, 8);
    // A finding with messages only has nothing to head.
    if (!validation_card::actions(result).isEmpty()) {
        auto* title = new QLabel(QStringLiteral("Actions"), this);
        title->setStyleSheet(QStringLiteral("color: black; font-size: 14px; font-weight: 600;"));
        actionsBox->addWidget(title);
        actionsBox->addSpacing(14);
    }
    // Stays null until the first button opens a row, and for good when no action is offered, which
    // is why the closing stretch tests it. With five actions, the first four fill one row and
    // bring inRow to 4; the fifth then opens a second row and inRow starts again from 0.
    QHBoxLayout* row = nullptr;
    int inRow = 0;
    // The qualified name is needed: inside the constructor, plain `actions` is the parameter with
    // the callbacks.
    for (const validation_card::ActionButton& action : validation_card::actions(result)) {
        using validation_card::CardAction;
        // Declared inside the loop so that each button starts from empty values. An action that
        // sets no icon or no colour leaves that string empty, and the checks further down skip it
        // instead of reusing the previous button's.
        std::function<void()> run;
        QString name;
        QString icon;
        QString colour;
        switch (action.action) {
        case CardAction::assign:
            run = actions.assign, name = QStringLiteral("assign"),
            icon = QStringLiteral("assets/case_assembly/assign.svg");
            break;
        case CardAction::remove:
            run = actions.remove, name = QStringLiteral("remove"), colour = ThemeColor::actionRemove;
            break;
        case CardAction::isolate:
            run = actions.isolate, name = QStringLiteral("isolate"), colour = ThemeColor::validationSelected;
            break;
        case CardAction::ignore:
            run = actions.ignore, name = QStringLiteral("ignore"), colour = ThemeColor::actionAmber;
            break;
        case CardAction::override:
            run = actions.override, name = QStringLiteral("override"), colour = ThemeColor::actionAmber;
            break;
        }
        if (!row || inRow == kButtonsPerRow) {
            row = new QHBoxLayout;
            row->setSpacing(10);
            actionsBox->addLayout(row);
            inRow = 0;
        }
        auto* button = new QToolButton(this);
        // The suffix gives each kind of action its own name to be found by, such as
        // "validationAction_assign".
        button->setObjectName(QStringLiteral("validationAction_") + name);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(Utils::buttonText(action.text));
        button->setFocusPolicy(Qt::NoFocus);
        if (!icon.isEmpty())
            button->setIcon(QIcon(Utils::svgPixmap(icon, QSize(24, 24))));
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: 0.8px solid rgba(0,0,0,64); border-radius: 20px;"
                           " padding: 10px 12px; color: black; background: white; }"
                           " QToolButton::menu-indicator { image: none; }"));
        if (!colour.isEmpty())
            button->setProperty("iconColour", colour);
        // `run` is captured by value because the local and the `actions` parameter are both gone
        // once the constructor returns. The caller may leave a callback unset: calling an empty
        // std::function would throw, so such a button does nothing.
        connect(button, &QToolButton::clicked, this, [run] {
            if (run)
                run();
        });
        row->addWidget(button);
        ++inRow;
    }
    // Only the last row can be short of four buttons, so it alone gets a stretch to keep its
    // buttons on the left.
    if (row)
        row->addStretch();
    actionsBox->addSpacing(6);
    column->addLayout(actionsBox);
}

#include "moc_ValidationCard.cpp"
