#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"

#include <algorithm>

namespace GrossingViewRules {

QString countText(qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("0");
    return count > 100 ? QStringLiteral("99+") : QString::number(count);
}

QString patientNameShown(const QString& name)
{
    return name.size() > 37 ? name.left(25) + QStringLiteral("...") : name;
}

QString siteNameShown(const QString& name)
{
    return name.size() > 60 ? name.left(60) + QStringLiteral("...") : name;
}

int headerBlockMaxWidth(const QString& siteName, const QString& patientName)
{
    return std::min<int>(std::max<int>(siteName.size(), patientName.size() + 16) * 11, 410);
}

bool showsStageWarning(const QString& caseStatus, bool forceReload)
{
    return caseStatus.toLower() != QStringLiteral("grossing") && !forceReload;
}

bool isLive(const CaseMaterialInfoModel& cassette)
{
    return cassette.status.compare(QStringLiteral("deleted"), Qt::CaseInsensitive) != 0;
}

QList<CaseMaterialInfoModel> liveCassettes(const QList<CaseMaterialInfoModel>& cassettes)
{
    QList<CaseMaterialInfoModel> out;
    for (const CaseMaterialInfoModel& c : cassettes)
        if (isLive(c))
            out.append(c);
    return out;
}

QStringList getAttributeDataFromKey(const QString& key, const GrossingAreaLoadedState& form)
{
    const QString k = key.trimmed().toLower();
    auto one = [](const std::optional<QString>& v) { return QStringList{v.value_or(QString())}; };
    if (k == QStringLiteral("fragment(s)")) {
        bool ok = false;
        int n = form.fragmentCount ? form.fragmentCount->trimmed().toInt(&ok) : 0;
        if (!ok)
            n = 1;
        QStringList out;
        for (const auto* list :
             {&form.textControllersLength, &form.textControllersBreadth, &form.textControllersHeight})
            for (int i = 0; i < n; ++i)
                out.append(*list && i < (*list)->size() ? (*list)->at(i).trimmed() : QString());
        return out;
    }
    if (k == QStringLiteral("color"))
        return one(form.color);
    if (k == QStringLiteral("fixative"))
        return one(form.fixative);
    if (k == QStringLiteral("cores"))
        return one(form.cores);
    if (k == QStringLiteral("length"))
        return form.proStateTextControllersLength ? QStringList{*form.proStateTextControllersLength}
                                                  : QStringList{};
    if (k == QStringLiteral("clarity"))
        return one(form.clarity);
    if (k == QStringLiteral("volume"))
        return one(form.volume);
    if (k == QStringLiteral("anatomicsite"))
        return one(form.conatinerAnatomic);
    if (k == QStringLiteral("pieces"))
        return one(form.pieces);
    return {};
}

Unsaved unsaved(const std::optional<GrossingAreaLoadedState>& form, bool qaEdited, bool attachmentPending)
{
    Unsaved u;
    // Every dirty part counts: "Yes" saves each of them and discards the attachment.
    if (form) {
        u.form = form->isGrossingAreaEdited.value_or(false);
        u.qa = qaEdited;
    }
    u.attachment = attachmentPending;
    return u;
}

QString leaveQuestion(const Unsaved& unsaved)
{
    return unsaved.attachment ? kDiscardQuestion : kSaveQuestion;
}

PrintRoute printRoute(const std::optional<QString>& printConfiguration, int liveCassetteCount, bool magazines)
{
    if (!printConfiguration || printConfiguration->isEmpty())
        return PrintRoute::notConfigured;
    if (liveCassetteCount == 1)
        return magazines ? PrintRoute::magazineSingle : PrintRoute::printAtOnce;
    return magazines ? PrintRoute::magazineList : PrintRoute::printPopup;
}

} // namespace GrossingViewRules
