#include "view/login/MultipleAccountPopup.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/shell/Theme.h"

#include <QCoroSignal>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QColor kVeil(255, 255, 255, 178); // white at 70 %

// One account: a card the whole of which is the button.
class AccountCard : public QFrame {
public:
    AccountCard(const QString& text, int index, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("accountEntry_%1").arg(index));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("#accountEntry_%1 { background: white; border: 1px solid %2; "
                                     "border-radius: 12px; }")
                          .arg(QString::number(index), ThemeColor::brandBlue));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 50));
        setGraphicsEffect(shadow);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("accountText_%1").arg(index));
        m_label->setFont(Theme::font(18, QFont::DemiBold));
        m_label->setStyleSheet(QStringLiteral("color: black; border: none;"));
        m_label->setToolTip(Utils::plainToolTip(text));
        m_full = text;
        layout->addWidget(m_label);
    }
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // One line, cut with an ellipsis when it does not fit.
        m_label->setText(m_label->fontMetrics().elidedText(m_full, Qt::ElideRight, m_label->width()));
    }

private:
    QLabel* m_label;
    QString m_full;
};

// Resumes the waiting choice once, whether the dialog finished or went away.
class ChoiceDone : public QObject {
    Q_OBJECT
signals:
    void done();
};

} // namespace

QString MultipleAccountPopup::shownText(const AccountEntry& entry)
{
    const QString state = entry.user.state;
    if (state.isEmpty() || state == QStringLiteral("null"))
        return entry.user.organizationName;
    return entry.user.organizationName + QLatin1Char('-') + state;
}

MultipleAccountPopup::MultipleAccountPopup(QWidget* window, QList<AccountEntry> accounts)
    : OverlayDialog(window, kVeil, false), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("multipleAccountPopup"));
    QWidget* host = hostWindow(window);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("accountPopupPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#accountPopupPanel { background: %1; border-radius: 10px; }"
                       "#accountPopupBody { background: white; border-bottom-left-radius: 8px; "
                       "border-bottom-right-radius: 8px; }")
            .arg(ThemeColor::brandBlue));
    frame->setFixedWidth((host ? host->width() : 1280) / 2);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setAlignment(Qt::AlignCenter);
    auto* check = new QLabel(QStringLiteral("\u2714"), header);
    check->setObjectName(QStringLiteral("accountPopupIcon"));
    check->setFixedSize(30, 30);
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(
        QStringLiteral("background: white; color: %1; border-radius: 15px; font-weight: bold;")
            .arg(ThemeColor::brandBlue));
    auto* title = new QLabel(QStringLiteral("Authentication Successful"), header);
    title->setObjectName(QStringLiteral("accountPopupTitle"));
    title->setFont(Theme::font(24, QFont::Medium));
    title->setStyleSheet(QStringLiteral("color: white;"));
    headerRow->addWidget(check);
    headerRow->addSpacing(8);
    headerRow->addWidget(title);
    layout->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("accountPopupBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(0);
    auto* prompt = new QLabel(QStringLiteral("Please select a location below to proceed"), body);
    prompt->setObjectName(QStringLiteral("accountPopupPrompt"));
    prompt->setFont(Theme::font(20, QFont::DemiBold));
    prompt->setWordWrap(true);
    bodyLayout->addWidget(prompt);
    bodyLayout->addSpacing(12);

    m_list = new QScrollArea(body);
    m_list->setObjectName(QStringLiteral("accountList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: %1; border: 1px solid white; "
                       "border-radius: 4px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
            .arg(Theme::lightBlue.name(), Theme::brandBlue.name()));
    auto* content = new QWidget(m_list);
    auto* entries = new QVBoxLayout(content);
    entries->setContentsMargins(2, 2, 12, 2);
    entries->setSpacing(12);
    for (int i = 0; i < m_accounts.size(); ++i) {
        auto* card = new AccountCard(shownText(m_accounts[i]), i, content);
        card->onClick = [this, i] {
            m_chosen = m_accounts.at(i);
            emit accountChosen();
            closeRoute(QDialog::Accepted);
        };
        entries->addWidget(card);
    }
    m_list->setWidget(content);
    // As high as the entries need, but never beyond the window.
    const int wanted = content->sizeHint().height();
    const int room = (host ? host->height() : 800) - 220;
    m_list->setFixedHeight(std::max(60, std::min(wanted, room)));
    bodyLayout->addWidget(m_list);
    layout->addWidget(body);
}

QCoro::Task<std::optional<AccountEntry>> MultipleAccountPopup::choose(QWidget* screen,
                                                                      QList<AccountEntry> accounts)
{
    QPointer<MultipleAccountPopup> popup = new MultipleAccountPopup(screen, std::move(accounts));
    auto chosen = std::make_shared<std::optional<AccountEntry>>();
    std::unique_ptr<ChoiceDone, void (*)(ChoiceDone*)> done(new ChoiceDone,
                                                            [](ChoiceDone* d) { d->deleteLater(); });
    connect(popup, &MultipleAccountPopup::accountChosen, done.get(),
            [popup, chosen] { *chosen = popup->chosen(); });
    connect(popup, &QDialog::finished, done.get(), &ChoiceDone::done, Qt::QueuedConnection);
    connect(popup, &QObject::destroyed, done.get(), &ChoiceDone::done, Qt::QueuedConnection);
    popup->showRoute();
    co_await qCoro(done.get(), &ChoiceDone::done);
    co_return *chosen;
}

#include "MultipleAccountPopup.moc"
#include "moc_MultipleAccountPopup.cpp"
