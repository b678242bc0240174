#include "view/widgets/CustomSnackBar.h"

#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kSteps = 1000;
}

SnackBarMessage::SnackBarMessage(const QString& message, QWidget* parent) : QLabel(message, parent)
{
    setWordWrap(true); // asks the layout for heightForWidth
}

QStringList SnackBarMessage::linesFor(int width) const
{
    if (m_linesText != text()) {
        m_lines.clear();
        m_linesText = text();
    } else if (const auto known = m_lines.constFind(width); known != m_lines.cend()) {
        return *known;
    }
    const QFontMetrics fm(font());
    QStringList lines;
    for (const QString& paragraph : text().split(u'\n')) {
        QString line;
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (fm.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // Wider than a line on its own: cut where the line ends.
            while (word.size() > 1 && fm.horizontalAdvance(word) > width) {
                qsizetype fit = 1;
                while (fit < word.size() && fm.horizontalAdvance(word.left(fit + 1)) <= width)
                    ++fit;
                lines << word.left(fit);
                word = word.mid(fit);
            }
            line = word;
        }
        lines << line;
    }
    m_lines.insert(width, lines);
    return lines;
}

void SnackBarMessage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        m_lines.clear();
    QLabel::changeEvent(event);
}

int SnackBarMessage::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QFontMetrics fm(font());
    const auto count = int(linesFor(width - m.left() - m.right()).size());
    return (count - 1) * fm.lineSpacing() + fm.height() + m.top() + m.bottom();
}

QSize SnackBarMessage::sizeHint() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& paragraph : text().split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(paragraph));
    const QMargins m = contentsMargins();
    return {widest + m.left() + m.right(), heightForWidth(widest + m.left() + m.right())};
}

QSize SnackBarMessage::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.averageCharWidth() + contentsMargins().left() + contentsMargins().right(),
            fm.height() + contentsMargins().top() + contentsMargins().bottom()};
}

void SnackBarMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    const QRect area = contentsRect();
    int baseline = area.top() + fm.ascent();
    for (const QString& line : linesFor(area.width())) {
        painter.drawText(area.left(), baseline, line);
        baseline += fm.lineSpacing();
    }
}

CustomSnackBar::CustomSnackBar(const QString& message, int durationSeconds, bool isButton,
                               const QString& buttonName, std::optional<QColor> linearProgressIndicatorColor,
                               QWidget* parent)
    : QWidget(parent), m_progress(new QProgressBar(this)), m_animation(new QVariantAnimation(this)),
      m_color(linearProgressIndicatorColor.value_or(kDefaultProgressColor))
{
    setObjectName(QStringLiteral("customSnackBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    auto* label = new SnackBarMessage(message, this);
    label->setObjectName(QStringLiteral("snackBarMessage"));
    label->setFont(Utils::pixelFont(16, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label);

    if (isButton) {
        layout->addSpacing(6);
        m_button = new QPushButton(buttonName, this);
        m_button->setObjectName(QStringLiteral("snackBarButton"));
        m_button->setAutoDefault(true); // Enter presses it, as Space does
        m_button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: black; border: none;"
                                               " border-radius: 4px; padding: 6px 16px; }"));
        auto* glow = new QGraphicsDropShadowEffect(m_button);
        glow->setColor(QColor(0x8F, 0xBC, 0xE1, 153));
        glow->setBlurRadius(12);
        glow->setOffset(0, 3);
        m_button->setGraphicsEffect(glow);
        connect(m_button, &QPushButton::clicked, this, &CustomSnackBar::buttonPressed);
        layout->addWidget(m_button, 0, Qt::AlignLeft);
    }

    layout->addSpacing(6);
    m_progress->setObjectName(QStringLiteral("snackBarProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setRange(0, kSteps);
    m_progress->setValue(0);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: none; }"
                                             "QProgressBar::chunk { background: %1; }")
                                  .arg(m_color.name()));
    layout->addWidget(m_progress);

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationSeconds * 1000);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_progress->setValue(int(v.toDouble() * kSteps + 0.5)); });
}

double CustomSnackBar::progress() const
{
    return double(m_progress->value()) / kSteps;
}

void CustomSnackBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The line fills its strip: a countdown step repaints the strip alone, nothing beneath it.
    // (Set once polished: the style sheet's polish clears it.)
    m_progress->setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_animation->state() == QAbstractAnimation::Stopped && m_animation->currentTime() == 0)
        m_animation->start();
    // The button takes the focus at once, so Enter or Space presses it.
    if (m_button)
        m_button->setFocus(Qt::OtherFocusReason);
}

#include "moc_CustomSnackBar.cpp"
