/*
 * Implements the text field, chips and dialog body for picking and typing template texts. The
 * field guards its limit on two paths, key presses and inserted mime data, and a counter follows
 * each text change. The chip area keeps the templates it last drew, so a repeated show only
 * restyles chips whose selection turned. It holds no selection of its own: a tap goes out as an
 * index through the callback, and the owner calls show again with the new state.
 */
#include "view/widgets/TemplateTextWidgets.h"

#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace templatewidgets {

namespace {

// Gives the "#rrggbb" form for style sheets; the alpha part is dropped, so a translucent colour
// comes out opaque.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget* parent) : QPlainTextEdit(parent), m_max(maxLength)
{
}

// Works out the length the text would have after the key and swallows the key if that passes the
// limit. Keys that insert nothing, such as arrows and backspace, go straight to the base class.
void LimitedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // An emoji's key carries both its halves, the first no printable character on its own.
    const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text.at(0).isHighSurrogate() ||
                                             text == QLatin1String("\r"));
    // Selected text is replaced by the key, so it is taken off the count. With a limit of 10, a
    // full field and 3 characters selected, typing one gives 10 - 3 + 1 = 8 and is let through.
    const qsizetype replaced = textCursor().selectedText().size();
    // The first size test lets through a key that does not lengthen the text, even if the field
    // was set to a text over the limit: 12 characters with 2 selected become 11 under a limit of
    // 10.
    if (inserts && text.size() > replaced && toPlainText().size() - replaced + text.size() > m_max) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// QPlainTextEdit sends both pastes and drops through here. The selection counts as free room
// because insertText replaces it: with a limit of 1000, 990 characters and 4 of them selected, 14
// fit.
void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    const qsizetype room = m_max - toPlainText().size() + textCursor().selectedText().size();
    const QString fits = Utils::leftWhole(source->text(), room);
    // Inserting an empty text would still delete the selection, so nothing is done when no part
    // fits.
    if (!fits.isEmpty())
        textCursor().insertText(fits);
}

// The caption, field and counter are children of the box, which belongs to the parent, so the
// returned pointers own nothing. The caller still has to place the box in a layout. Names derive
// from objectName: "note" gives "noteLabel", "note" and "noteCounter".
CountedField countedField(const QString& label, const QString& hint, int maxLength, const QString& objectName,
                          QWidget* parent)
{
    CountedField field;
    field.box = new QWidget(parent);
    auto* column = new QVBoxLayout(field.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, field.box);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    caption->setFont(Utils::pixelFont(14, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(hex(Theme::darkGrey)));
    field.edit = new LimitedTextEdit(maxLength, field.box);
    field.edit->setObjectName(objectName);
    field.edit->setPlaceholderText(hint);
    field.edit->setFont(Utils::pixelFont(16));
    field.edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field.edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: white;"
                       " color: black; padding: 4px; }"
                       "QPlainTextEdit:focus { border: 2px solid %2; }")
            .arg(hex(Theme::grey), hex(Theme::brandBlue)) +
        DialogParts::thinScrollBarStyle(6));
    field.counter = new QLabel(field.box);
    field.counter->setObjectName(objectName + QStringLiteral("Counter"));
    field.counter->setFont(Utils::pixelFont(12));
    field.counter->setAlignment(Qt::AlignRight);
    field.counter->setStyleSheet(QStringLiteral("color: %1;").arg(hex(Theme::darkGrey)));
    // Captures the two pointers by value because the CountedField is a local that is returned. The
    // size is in UTF-16 units, the same measure the limit uses, so an emoji made of two halves
    // counts as two.
    auto count = [edit = field.edit, counter = field.counter, maxLength] {
        counter->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(maxLength));
    };
    QObject::connect(field.edit, &QPlainTextEdit::textChanged, field.counter, count);
    // Fills the counter at once, since textChanged comes only with the first change; an empty
    // field shows 0 of the limit.
    count();
    column->addWidget(caption);
    column->addWidget(field.edit, 1);
    column->addWidget(field.counter);
    return field;
}

// The content widget starts without a parent and passes to the scroll area in setWidget. Its
// FlowLayout must be set before show is called, which adds chips through m_content->layout().
ChipArea::ChipArea(std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_scroll(new QScrollArea(this)), m_content(new QWidget)
{
    setObjectName(QStringLiteral("templateChips"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("templateChipsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_content->setObjectName(QStringLiteral("templateChipsContent"));
    DialogParts::whiteBackground(m_content);
    new FlowLayout(m_content, 8, 8);
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll);
}

// Works in two passes: rebuild the chips if the list changed, then set the look of those whose
// selection differs. Being named show, it hides QWidget::show() for calls on a ChipArea;
// setVisible(true) still works.
void ChipArea::show(const QList<OrganizationCommentsModel>& templates,
                    const std::function<bool(int)>& isSelected)
{
    // Only id and name are compared, in order, as the chips display nothing but the name. A
    // changed description alone keeps the chips.
    bool same = m_built && templates.size() == m_shown.size();
    for (int i = 0; same && i < templates.size(); ++i)
        same = templates.at(i).id == m_shown.at(i).id &&
               templates.at(i).templateName == m_shown.at(i).templateName;
    if (!same) {
        // Deleting a chip also takes it out of the layout, so the new chips start from an empty
        // one.
        qDeleteAll(m_chips);
        m_chips.clear();
        for (int i = 0; i < templates.size(); ++i) {
            auto* chip = new QPushButton(Utils::buttonText(templates.at(i).templateName), m_content);
            chip->setObjectName(QStringLiteral("templateChip_%1").arg(i));
            chip->setFont(Utils::pixelFont(14));
            // In a dialog, push buttons are auto-default unless told otherwise, and Enter could
            // then press a chip.
            chip->setAutoDefault(false);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setMinimumHeight(36);
            // The captured index stays right because a list with other or reordered templates gets
            // new chips.
            QObject::connect(chip, &QPushButton::clicked, this, [this, i] { m_onTap(i); });
            m_content->layout()->addWidget(chip);
            m_chips.append(chip);
        }
        m_shown = templates;
        m_built = true;
    }
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool selected = isSelected(i);
        QPushButton* chip = m_chips.at(i);
        // A new style sheet re-polishes the chip: only a chip that turns gets one.
        const QVariant was = chip->property("selected");
        if (was.isValid() && was.toBool() == selected)
            continue;
        chip->setProperty("selected", selected);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 18px;"
                " padding: 0 14px; }"
                "QPushButton:focus { border: 2px solid %4; }")
                .arg(selected ? hex(Theme::brandBlue) : QStringLiteral("white"),
                     selected ? QStringLiteral("white") : QStringLiteral("black"), hex(Theme::brandBlue),
                     hex(Theme::borderBlue)));
    }
}

ClickBody::ClickBody(std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), m_onClick(std::move(onClick))
{
}

// Reacts to the press, not the release, and to any mouse button. Presses that a child control
// accepts do not arrive here. An empty callback is allowed.
void ClickBody::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (m_onClick)
        m_onClick();
}

} // namespace templatewidgets
