#include "view/widgets/CustomSnackBar.h"

#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kSteps = 1000;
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

    auto* label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("snackBarMessage"));
    label->setFont(Utils::pixelFont(16, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
    if (m_animation->state() == QAbstractAnimation::Stopped && m_animation->currentTime() == 0)
        m_animation->start();
    // The button takes the focus at once, so Enter or Space presses it.
    if (m_button)
        m_button->setFocus(Qt::OtherFocusReason);
}

#include "moc_CustomSnackBar.cpp"
