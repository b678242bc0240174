#include "IsolationRules.h"

#include "utils/Utils.h"

#include <QRegularExpression>
#include <algorithm>

namespace isolation {

ReasonEdit insertTemplate(const QString& text, int selectionStart, int selectionEnd,
                          const QString& description)
{
    const int size = int(text.size());
    int start = selectionStart;
    int end = selectionEnd;
    if (start < 0 || end < 0) {
        start = end = size;
    }
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);
    if (end < start) {
        std::swap(start, end);
    }
    const QString before = text.left(start);
    const QString after = text.mid(end);
    int trimmedEnd = int(before.size());
    while (trimmedEnd > 0 && before.at(trimmedEnd - 1).isSpace()) {
        --trimmedEnd;
    }
    const QString head = before.left(trimmedEnd);
    const QString separator =
        (!head.isEmpty() && !head.endsWith(QLatin1Char(','))) ? QStringLiteral(", ") : QString();
    ReasonEdit edit;
    edit.text = before + separator + description + after;
    edit.cursor = int(before.size() + separator.size() + description.size());
    return edit;
}

QString removeTemplate(const QString& text, const QString& description)
{
    if (description.isEmpty()) {
        return text;
    }
    const QString literal = QRegularExpression::escape(description);
    QString result = text;
    result.replace(QRegularExpression(QStringLiteral("(^|\\s*,\\s*)") + literal), QStringLiteral("\\1"));
    result.replace(QRegularExpression(literal + QStringLiteral("(\\s*,\\s*|$)")), QStringLiteral("\\1"));
    result.replace(QRegularExpression(QStringLiteral("\\s*,\\s*,\\s*")), QStringLiteral(", "));
    result.remove(QRegularExpression(QStringLiteral("^\\s*,\\s*")));
    return result.trimmed();
}

QString slideName(const SlideInformation& slide)
{
    const QString display = slide.procedureDisplayName.trimmed();
    if (!display.isEmpty()) {
        return display;
    }
    return slide.testName + QStringLiteral(" (") + slide.cptCode + QStringLiteral(")");
}

QList<GroupCard> groupCards(const SlideGroups& groups, bool bulk, const QSet<qint64>& bulkVerifiedMaterialIds)
{
    QList<GroupCard> cards;
    for (const auto& [name, cassettes] : groups) {
        // Reduce to the slides to show; cassettes left empty drop out.
        QList<CassetteInformation> kept;
        for (const CassetteInformation& cassette : cassettes) {
            QList<SlideInformation> slides;
            for (const SlideInformation& slide : cassette.slidesInformation) {
                if (bulk || slide.isNewlyVerified) {
                    slides.append(slide);
                }
            }
            if (!slides.isEmpty()) {
                CassetteInformation copy = cassette;
                copy.slidesInformation = slides;
                kept.append(copy);
            }
        }
        if (kept.isEmpty()) {
            continue;
        }
        GroupCard card;
        card.name = name;
        const QStringList parts = kept.first().slidesInformation.first().slideLabelId.split(u';');
        if (parts.size() >= 2 && !parts.at(1).trimmed().isEmpty()) {
            card.prefix = parts.at(1);
        } else {
            card.prefix = Utils::letters(cards.size() + 1);
        }
        bool anyVerified = false;
        for (const CassetteInformation& cassette : kept) {
            for (const SlideInformation& slide : cassette.slidesInformation) {
                const bool row =
                    bulk ? bulkVerifiedMaterialIds.contains(slide.slideMaterialId) : !slide.isIsolated;
                anyVerified = anyVerified || row;
                if (row) {
                    card.rows.append({card.prefix + QString::number(cassette.sequence) + QStringLiteral("-") +
                                          QString::number(slide.sequence),
                                      slideName(slide), slide.slideMaterialId});
                }
            }
        }
        card.shown = !bulk || anyVerified;
        cards.append(card);
    }
    return cards;
}

SlideGroups slideGroups(const CaseModel& caseModel)
{
    // One group per jar, never merged by site name: two jars of one site would otherwise hide
    // the earlier jar's slides, which the isolation marks all the same.
    SlideGroups groups;
    for (const Specimen& specimen : caseModel.specimens)
        groups.append({specimen.siteDisplayName, specimen.cassetteInformation});
    return groups;
}

} // namespace isolation

namespace validation_card {

QString convertLabel(const QString& label)
{
    const QStringList parts = label.split(u';');
    if (parts.size() < 4) {
        return label;
    }
    return parts.at(1) + parts.at(2) + QStringLiteral("-") + parts.at(3);
}

QStringList messages(const ValidationResultModal& result)
{
    QStringList lines;
    for (const ValidationRuleResult& rule : result.rulesResults) {
        if (rule.actionType.toLower() == QStringLiteral("message")) {
            lines.append(QString::number(lines.size() + 1) + QStringLiteral(". ") + rule.actionValue);
        }
    }
    return lines;
}

QList<ActionButton> actions(const ValidationResultModal& result)
{
    QList<ActionButton> buttons;
    for (const ValidationRuleResult& rule : result.rulesResults) {
        if (rule.actionType.toLower() == QStringLiteral("message")) {
            continue;
        }
        const QString name = rule.actionName.toLower();
        std::optional<CardAction> action;
        if (name == u"assign") {
            action = CardAction::assign;
        } else if (name == u"remove") {
            action = CardAction::remove;
        } else if (name == u"isolate") {
            action = CardAction::isolate;
        } else if (name == u"ignore") {
            action = CardAction::ignore;
        } else if (name == u"override") {
            action = CardAction::override;
        }
        if (action) {
            buttons.append({*action, rule.actionValue});
        }
    }
    return buttons;
}

} // namespace validation_card
