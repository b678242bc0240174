/*
 * Builds a panel with a running countdown and two buttons, and passes the user's answer to a
 * SessionCountdown. Counter changes flow from that object into one label. The button handlers only
 * call staySignedIn or signOut; closing comes from the object's closeRequested signal or its
 * destruction. The dialog reports through setShown when it is up and when it has gone.
 */
#include "utils/widgets/SessionCountdownDialog.h"

#include "utils/SessionCountdown.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont sized(const QWidget*, int px, int weight = QFont::Normal)
{
    return Utils::pixelFont(px, weight);
}

} // namespace

// The base class is built first, so panel() can already serve as the counter label's parent in the
// initialiser list. The countdown must exist at this point, but is kept through a guarded pointer
// because it may be destroyed while the dialog is open.
SessionCountdownDialog::SessionCountdownDialog(QWidget* window, SessionCountdown& countdown)
    : OverlayDialog(window, QColor(255, 255, 255, 178), false), m_countdown(&countdown),
      m_counter(new QLabel(panel()))
{
    setObjectName(QStringLiteral("sessionCountdownDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("sessionCountdownPanel"));
    // A plain QWidget needs this attribute to paint a background given by a style sheet.
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#sessionCountdownPanel { background: white; border: 1px solid %1;"
                       " border-radius: 12px; }"
                       "#sessionCountdownHeader { background: %2; border-top-left-radius: 12px;"
                       " border-top-right-radius: 12px; }")
            .arg(ThemeColor::borderBlue, ThemeColor::brandBlue));
    // At most 40 % of the host window, though the limit never falls below 300 px: a 1000 px window
    // gives 400, a 600 px one 300 instead of 240. With no host, 1280 is assumed, which gives 512.
    frame->setMaximumWidth(std::max(300, int((host ? host->width() : 1280) * 0.4)));

    auto* layout = new QVBoxLayout(frame);
    // The 1 px margins keep the header from covering the panel's border.
    layout->setContentsMargins(1, 1, 1, 24);
    layout->setSpacing(12);

    auto* header = new QLabel(QStringLiteral("Your Session Is About To Expire!"), frame);
    header->setObjectName(QStringLiteral("sessionCountdownHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setAlignment(Qt::AlignCenter);
    header->setFont(sized(header, 20, QFont::DemiBold));
    header->setStyleSheet(QStringLiteral("color: white; padding: 14px 24px;"));
    layout->addWidget(header);

    auto* line = new QHBoxLayout;
    line->addStretch(1);
    auto* before = new QLabel(QStringLiteral("You will be logged out in "), frame);
    before->setFont(sized(before, 16));
    m_counter->setObjectName(QStringLiteral("sessionCountdownCounter"));
    m_counter->setFont(sized(m_counter, 16, QFont::Bold));
    m_counter->setAlignment(Qt::AlignCenter);
    // Limits how far the centred line shifts when the number drops from two digits to one.
    m_counter->setMinimumWidth(24);
    // Without this the label would stay empty until the first counterChanged.
    m_counter->setText(QString::number(countdown.counter()));
    auto* after = new QLabel(QStringLiteral(" seconds."), frame);
    after->setFont(sized(after, 16));
    line->addWidget(before);
    line->addWidget(m_counter);
    line->addWidget(after);
    line->addStretch(1);
    layout->addLayout(line);

    auto* question = new QLabel(QStringLiteral("Do you want to stay signed in?"), frame);
    question->setFont(sized(question, 16));
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);

    auto* stay = new QPushButton(QStringLiteral("Yes, Keep me signed in"), frame);
    stay->setObjectName(QStringLiteral("sessionStaySignedIn"));
    stay->setFixedSize(240, 40);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press one
    // of them.
    stay->setAutoDefault(false);
    stay->setFont(sized(stay, 16));
    stay->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }")
            .arg(ThemeColor::brandBlue));
    auto* out = new QPushButton(QStringLiteral("No, Sign me out"), frame);
    out->setObjectName(QStringLiteral("sessionSignMeOut"));
    out->setFixedSize(240, 40);
    out->setAutoDefault(false);
    out->setFont(sized(out, 16));
    out->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: black; border: none; border-radius: 6px; }")
            .arg(ThemeColor::dividerGrey));
    layout->addWidget(stay, 0, Qt::AlignHCenter);
    layout->addWidget(out, 0, Qt::AlignHCenter);

    connect(stay, &QPushButton::clicked, this, [this] {
        if (m_countdown)
            m_countdown->staySignedIn();
    });
    connect(out, &QPushButton::clicked, this, [this] {
        if (m_countdown)
            m_countdown->signOut();
    });
    // Only the counter is redrawn each second.
    connect(&countdown, &SessionCountdown::counterChanged, m_counter,
            [this](int seconds) { m_counter->setText(QString::number(seconds)); });
    connect(&countdown, &SessionCountdown::closeRequested, this, [this] { closeRoute(); });
    // The guarded pointer is already null when destroyed is emitted, so the finished handler makes
    // no call on the dying object.
    connect(&countdown, &QObject::destroyed, this, [this] { closeRoute(); });
    connect(this, &QDialog::finished, this, [this] {
        if (m_countdown)
            m_countdown->setShown(false);
    });
    // Comes after the connections, so that a signal sent in answer to this call is not missed.
    countdown.setShown(true);
}

SessionCountdownDialog::~SessionCountdownDialog()
{
    // Covers a dialog deleted without finishing, for instance by its parent. After a normal close
    // this is a second setShown(false).
    if (m_countdown)
        m_countdown->setShown(false);
}

#include "moc_SessionCountdownDialog.cpp"
