#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/DateTimeUtils.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing_area/bloc/EditorHtmlPolicy.h"

#include <QRegularExpression>

namespace GrossingSavePayload {

namespace {

QString at(const std::optional<QStringList>& list, int index)
{
    return list && index < list->size() ? list->at(index) : QString();
}

QString orNullText(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}

int wholeNumber(const std::optional<QString>& text, int fallback)
{
    bool ok = false;
    const int n = text.value_or(QString()).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QString escaped(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out;
}

// Every label whose id is `id` gets `content` (already HTML text).
QString stamp(const QString& html, const QString& id, const QString& content)
{
    const QRegularExpression label(
        QStringLiteral(R"((<label\b[^>]*\bid\s*=\s*["']%1["'][^>]*>)(.*?)(</label>))").arg(id),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out = html;
    out.replace(label, QStringLiteral("\\1") + QString(content).replace(u'\\', QStringLiteral("\\\\")) +
                           QStringLiteral("\\3"));
    return out;
}

} // namespace

QString bodyText(const QString& html)
{
    static const QRegularExpression dropped(QStringLiteral(R"(<(head|script|style)\b.*?</\1\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.remove(comments).remove(dropped).remove(tags);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

void removeUnUsedFragmentsDimensions(int count, GrossingAreaLoadedState& form)
{
    if (!form.textControllersLength || !form.textControllersBreadth || !form.textControllersHeight)
        return;
    for (QStringList* list :
         {&*form.textControllersLength, &*form.textControllersBreadth, &*form.textControllersHeight})
        for (int i = std::max(count, 0); i < list->size(); ++i)
            (*list)[i].clear();
}

GrossingDetailsSaveModel build(GrossingAreaLoadedState& form, const GrossingLoaded& loaded, bool isFinish,
                               const Inputs& inputs)
{
    const QString caseType = loaded.caseInformation.caseType.toLower();
    SpecimenInfoModel info = loaded.specimenInfo;
    for (QString& slot : info.grossAttrs)
        slot.clear();
    // Fragment k (1 to 10) in the shared lists; slots of fragments 3 to 10 are 3k+1..3k+3.
    auto L = [&form](int k) { return at(form.textControllersLength, k - 1); };
    auto B = [&form](int k) { return at(form.textControllersBreadth, k - 1); };
    auto H = [&form](int k) { return at(form.textControllersHeight, k - 1); };
    if (caseType == QStringLiteral("general cytology")) {
        info.grossAttr(3) = form.clarity.value_or(QString());
        info.grossAttr(5) = form.volume.value_or(QString());
    } else if (caseType == QStringLiteral("prostate histology")) {
        info.grossAttr(1) = orNullText(form.cores);
        if (form.proStateTextControllersLength) {
            static const QRegularExpression ends(QStringLiteral("^[,.]+|[,.]+$"));
            info.grossAttr(2) = QString(*form.proStateTextControllersLength).remove(ends);
        }
    } else {
        removeUnUsedFragmentsDimensions(wholeNumber(form.fragmentCount.value_or(QStringLiteral("1")), 1),
                                        form);
        info.grossAttr(1) = orNullText(form.fragmentCount);
        info.grossAttr(2) = L(1);
        info.grossAttr(3) = B(1);
        info.grossAttr(5) = H(1);
        info.grossAttr(7) = L(2);
    }
    info.grossAttr(4) = form.color.value_or(QString());
    info.grossAttr(8) = B(2);
    info.grossAttr(9) = H(2);
    for (int k = 3; k <= 10; ++k) {
        info.grossAttr(3 * k + 1) = L(k);
        info.grossAttr(3 * k + 2) = B(k);
        info.grossAttr(3 * k + 3) = H(k);
    }

    QString html = form.grossDescriptionHTML;
    QString text = form.grossDescriptionText;
    if (isFinish && Utils::isHTML(html)) {
        if (html.toLower().contains(QStringLiteral("grosstgrossdatetime"))) {
            html = stamp(html, QStringLiteral("GrossTGrossDateTime"),
                         escaped(Utils::formatInUserZone(inputs.now)) + u' ');
            text = bodyText(html);
        }
        if (html.toLower().contains(QStringLiteral("grosstgrossuser"))) {
            html =
                stamp(html, QStringLiteral("GrossTGrossUser"), escaped(loaded.specimenInfo.userDisplayName));
            text = bodyText(html);
        }
    }

    info.caseId = loaded.caseInformation.caseId;
    info.cassetteCount = wholeNumber(form.cassetCount, 0);
    info.fixative = form.fixative.value_or(QString());
    info.grossDescription = text;
    info.grossDescriptionHTML = EditorHtmlPolicy::clean(html);
    info.grossTemplateUsed = wholeNumber(form.selectedGrossingTemplateId, 0);
    info.isNotUsed = form.siteNotSubmitted;
    info.pieces = orNullText(form.pieces);
    info.siteMargins = form.margin.value_or(false);
    info.clarity = form.clarity.value_or(QString());
    info.cores.clear();
    info.containerAnatomicSite = orNullText(form.conatinerAnatomic);
    info.isGrossingCompletedFromQuorvex = false;
    info.userDisplayName.clear();
    info.grossedUserDisplayName.clear();
    info.jarGrossedDate.clear();

    GrossingDetailsSaveModel payload;
    payload.accessionNumber = loaded.caseInformation.accessionNumber;
    payload.modifiedBy = inputs.userId;
    payload.caseType = loaded.caseInformation.caseType;
    payload.caseId = QString::number(loaded.caseInformation.caseId);
    payload.sequence = QString::number(loaded.specimenInfo.sequence);
    payload.info = info;
    // A form that never received the jar's cassettes saves them as loaded.
    for (const CaseMaterialInfoModel& c :
         form.materialInfo.isEmpty() ? loaded.materialInfo : form.materialInfo)
        payload.cassetteInfo.append(CassetteInfoModel::fromMaterial(c));
    payload.workStationId = inputs.workStationId;
    payload.controlScan = inputs.controlScan;
    return payload;
}

QCoro::Task<Inputs> currentInputs()
{
    Inputs in;
    in.workStationId = SharedPref::instance().getWorkStationId().value_or(QString());
    in.controlScan = (co_await SessionManager::instance().getControlScan()).value_or(QString());
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    in.userId = user ? QString::number(user->userId) : QString();
    in.now = QDateTime::currentDateTimeUtc();
    co_return in;
}

} // namespace GrossingSavePayload
