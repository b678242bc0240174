#include "view/receiving_module/ReceivingWidgets.h"

#include "utils/Utils.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Utils {

QWidget* buildError(const ReceivingAreaErrordState& state, std::function<void()> retry, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(u"receivingErrorPanel"_s);
    auto* column = new QVBoxLayout(panel);
    column->addStretch(1);
    auto* title = new QLabel(state.message, panel);
    title->setObjectName(u"receivingErrorTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: #005A9E; font-size: 28px; font-weight: 600;"_s);
    column->addWidget(title);
    column->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto button = [panel](const QString& name, const QString& text, const QString& fill) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(name);
        b->setFixedSize(95, 35);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-size: 16px;"
                                        " border: none; border-radius: 8px; }")
                             .arg(fill));
        return b;
    };
    auto* close = button(u"receivingErrorClose"_s, u"Close"_s, u"#616161"_s);
    QObject::connect(close, &QPushButton::clicked, panel, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* again = button(u"receivingErrorRetry"_s, u"Retry"_s, u"#005A9E"_s);
    QObject::connect(again, &QPushButton::clicked, panel, [retry] {
        if (retry)
            retry();
    });
    row->addWidget(close);
    row->addSpacing(12);
    row->addWidget(again);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return panel;
}

} // namespace Utils
