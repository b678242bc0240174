#include "view/qa_flags/QAWidgets.h"

#include "utils/DisplayHelpers.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"
#include "view/qa_flags/bloc/QAViewRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// A one-line label that cuts its text with an ellipsis to the width it is given. It shows the
// back end's names and comments: text, never markup.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

    void setFullText(const QString& text)
    {
        m_full = text;
        updateGeometry();
        elide();
    }
    QSize minimumSizeHint() const override { return QSize(10, QLabel::minimumSizeHint().height()); }
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        const int room = std::min(width(), maximumWidth());
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(room, 10)));
    }
    QString m_full;
};

} // namespace

// ---- grid -------------------------------------------------------------------------------------

QAGridLayout::QAGridLayout(bool others, QWidget* parent) : QLayout(parent), m_others(others)
{
    setContentsMargins(0, 0, 0, 0);
}

QAGridLayout::~QAGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void QAGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* QAGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize QAGridLayout::cellSize(int width, int* columns) const
{
    const int cols = qaview::columnsFor(width, m_others);
    if (columns)
        *columns = cols;
    const int cellWidth = (width - qaview::kGridSpacing * (cols - 1)) / cols;
    return QSize(cellWidth, int(std::lround(cellWidth / qaview::cellAspect(m_others))));
}

int QAGridLayout::heightForWidth(int width) const
{
    if (m_items.isEmpty())
        return 0;
    int cols = 1;
    const QSize cell = cellSize(width, &cols);
    const int rows = int((m_items.size() + cols - 1) / cols);
    return rows * cell.height() + (rows - 1) * qaview::kGridSpacing;
}

QSize QAGridLayout::sizeHint() const
{
    return QSize(1010, heightForWidth(1010));
}

QSize QAGridLayout::minimumSize() const
{
    return QSize(120, 0);
}

void QAGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    int cols = 1;
    const QSize cell = cellSize(rect.width(), &cols);
    m_columns = cols;
    const double step =
        double(rect.width() - qaview::kGridSpacing * (cols - 1)) / cols + qaview::kGridSpacing;
    for (int i = 0; i < m_items.size(); ++i) {
        const int row = i / cols;
        const int col = i % cols;
        m_items.at(i)->setGeometry(QRect(rect.x() + int(std::lround(col * step)),
                                         rect.y() + row * (cell.height() + qaview::kGridSpacing),
                                         cell.width(), cell.height()));
    }
}

// ---- tile -------------------------------------------------------------------------------------

QATile::QATile(QWidget* parent)
    : QWidget(parent), m_name(new ElidedLabel(this)), m_comment(new ElidedLabel(this)),
      m_commentButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("qaTile"));
    setCursor(Qt::PointingHandCursor);
    m_name->setObjectName(QStringLiteral("qaTileName"));
    m_name->setFont(Utils::pixelFont(16, QFont::DemiBold));
    m_comment->setObjectName(QStringLiteral("qaTileComment"));
    m_comment->setFont(Utils::pixelFont(13));
    m_comment->setMaximumWidth(200);
    m_commentButton->setObjectName(QStringLiteral("qaTileCommentButton"));
    m_commentButton->setFixedSize(32, 32);
    m_commentButton->setIconSize(QSize(22, 22));
    m_commentButton->setAutoRaise(true);
    m_commentButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_commentButton, &QToolButton::clicked, this, &QATile::commentRequested);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addStretch(1);
    text->addWidget(m_name);
    text->addWidget(m_comment, 0, Qt::AlignLeft);
    text->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 6, 0);
    row->addLayout(text, 1);
    row->addWidget(m_commentButton, 0, Qt::AlignVCenter);
}

void QATile::setItem(const QualityAttributeItem& item)
{
    m_item = item;
    const bool ticked = item.isSelected;
    m_name->setStyleSheet(
        QStringLiteral("color: %1;").arg(rgba(ticked ? QColor(Qt::white) : withAlpha(Qt::black, 0.8))));
    m_comment->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(Theme::commentYellow)));
    const QString comment = item.attrComments.trimmed();
    m_comment->setVisible(ticked && !comment.isEmpty());
    m_commentButton->setVisible(item.isComment != 0);
    const QString icon = ticked && !comment.isEmpty() ? QStringLiteral("assets/common/comment_text.svg")
                                                      : QStringLiteral("assets/common/comment.svg");
    m_commentButton->setIcon(QIcon(
        Utils::svgPixmap(icon, QSize(22, 22), ticked ? QColor(Qt::white) : withAlpha(Qt::black, 0.45))));
    m_commentButton->setProperty("withComment", ticked && !comment.isEmpty());
    setToolTip(Utils::plainToolTip(Utils::isValidString(item.attributeName).value_or(QStringLiteral("N/A"))));
    static_cast<ElidedLabel*>(m_name)->setFullText(item.attributeName.isEmpty() ? QStringLiteral("NA")
                                                                                : item.attributeName);
    static_cast<ElidedLabel*>(m_comment)->setFullText(comment);
    update();
}

void QATile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool ticked = m_item.isSelected;
    const qreal pen = 1.3;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8, 8);
    p.fillPath(path, ticked ? Theme::tickedGreen : QColor(Qt::white));
    p.setPen(QPen(ticked ? Theme::lightGreyBorder : withAlpha(Theme::darkGrey, 0.8), pen));
    p.drawPath(path);
}

void QATile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

// ---- others field -----------------------------------------------------------------------------

QAOthersField::QAOthersField(QWidget* parent) : QWidget(parent), m_edit(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("qaOthers"));
    auto* label = new QLabel(QStringLiteral("Others: "), this);
    label->setFont(Utils::pixelFont(18));
    m_edit->setObjectName(QStringLiteral("qaOthersField"));
    m_edit->setTabChangesFocus(true);
    m_edit->setFont(Utils::pixelFont(16));
    m_edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1.3px solid %1; border-radius: 6px; background: white; }"
                       "QPlainTextEdit:focus { border: 1.3px solid black; }")
            .arg(Theme::darkGrey.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(m_edit, 1);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString typed = m_edit->toPlainText();
        const QString kept = qaview::allowedText(typed, qaview::kOthersMaxLength, qaview::kOthersMaxLines);
        if (kept != typed) {
            const int cursor = m_edit->textCursor().position() - int(typed.size() - kept.size());
            m_updating = true;
            m_edit->setPlainText(kept);
            QTextCursor c = m_edit->textCursor();
            c.setPosition(std::clamp(cursor, 0, int(kept.size())));
            m_edit->setTextCursor(c);
            m_updating = false;
        }
        emit edited(kept);
    });
}

void QAOthersField::showText(const QString& text)
{
    if (m_edit->hasFocus() || m_edit->toPlainText() == text)
        return;
    m_updating = true;
    m_edit->setPlainText(text);
    m_updating = false;
}

// ---- search box -------------------------------------------------------------------------------

QASearchContainer::QASearchContainer(QWidget* parent)
    : QFrame(parent), m_field(new QLineEdit(this)), m_button(new QToolButton(this))
{
    setObjectName(QStringLiteral("qaSearchBox"));
    setFixedSize(320, 43);
    setStyleSheet(
        QStringLiteral("#qaSearchBox { background: white; border: 0.7px solid %1; border-radius: 8px; }")
            .arg(rgba(withAlpha(Qt::black, 0.85))));
    m_field->setObjectName(QStringLiteral("qaSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setFont(Utils::pixelFont(16));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::lightBlue);
    m_field->setPalette(palette);
    m_button->setObjectName(QStringLiteral("qaSearchButton"));
    m_button->setFixedSize(35, 35);
    m_button->setIconSize(QSize(22, 22));
    m_button->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/search.svg"), QSize(22, 22), Qt::white)));
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
            .arg(Theme::brandBlue.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->addWidget(m_field, 1);
    row->addWidget(m_button);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = qaview::allowedText(typed);
        if (kept != typed) {
            const int cursor = m_field->cursorPosition() - int(typed.size() - kept.size());
            m_field->setText(kept);
            m_field->setCursorPosition(std::max(0, cursor));
        }
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit searchRequested(m_field->text()); });
    connect(m_button, &QToolButton::clicked, this, [this] { emit searchRequested(m_field->text()); });
}

#include "moc_QAWidgets.cpp"
