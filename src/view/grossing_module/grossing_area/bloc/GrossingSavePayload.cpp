#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/DateTimeUtils.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing_area/bloc/EditorHtmlPolicy.h"
#include "view/grossing_module/grossing_area/bloc/FragmentRules.h"

#include <QHash>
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

// The fragment counter gives the form its count and dimension lists when it starts.
bool hasFragmentField(const GrossingAreaLoadedState& form)
{
    return form.fragmentCount || form.textControllersLength || form.textControllersBreadth ||
           form.textControllersHeight;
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

QString decodeEntities(const QString& text)
{
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")},
                                               {QStringLiteral("nbsp"), QStringLiteral(" ")},
                                               {QStringLiteral("deg"), QStringLiteral("\u00B0")},
                                               {QStringLiteral("micro"), QStringLiteral("\u00B5")},
                                               {QStringLiteral("plusmn"), QStringLiteral("\u00B1")},
                                               {QStringLiteral("times"), QStringLiteral("\u00D7")},
                                               {QStringLiteral("divide"), QStringLiteral("\u00F7")},
                                               {QStringLiteral("frac12"), QStringLiteral("\u00BD")},
                                               {QStringLiteral("frac14"), QStringLiteral("\u00BC")},
                                               {QStringLiteral("frac34"), QStringLiteral("\u00BE")},
                                               {QStringLiteral("sup2"), QStringLiteral("\u00B2")},
                                               {QStringLiteral("sup3"), QStringLiteral("\u00B3")},
                                               {QStringLiteral("middot"), QStringLiteral("\u00B7")},
                                               {QStringLiteral("ndash"), QStringLiteral("\u2013")},
                                               {QStringLiteral("mdash"), QStringLiteral("\u2014")},
                                               {QStringLiteral("hellip"), QStringLiteral("\u2026")},
                                               {QStringLiteral("lsquo"), QStringLiteral("\u2018")},
                                               {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
                                               {QStringLiteral("ldquo"), QStringLiteral("\u201C")},
                                               {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
                                               {QStringLiteral("bull"), QStringLiteral("\u2022")},
                                               {QStringLiteral("copy"), QStringLiteral("\u00A9")},
                                               {QStringLiteral("reg"), QStringLiteral("\u00AE")},
                                               {QStringLiteral("trade"), QStringLiteral("\u2122")},
                                               {QStringLiteral("sect"), QStringLiteral("\u00A7")},
                                               {QStringLiteral("para"), QStringLiteral("\u00B6")},
                                               {QStringLiteral("laquo"), QStringLiteral("\u00AB")},
                                               {QStringLiteral("raquo"), QStringLiteral("\u00BB")},
                                               {QStringLiteral("euro"), QStringLiteral("\u20AC")},
                                               {QStringLiteral("pound"), QStringLiteral("\u00A3")},
                                               {QStringLiteral("cent"), QStringLiteral("\u00A2")}};
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z][a-zA-Z0-9]{1,31});"));
    // One pass: "&amp;lt;" is the text "&lt;", not "<".
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // NUL, surrogates and values beyond Unicode read as the replacement character.
            const bool valid = ok && code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            const char32_t c = valid ? char32_t(code) : char32_t(0xFFFD);
            out += QString::fromUcs4(&c, 1);
        } else if (const auto found = named.constFind(name); found != named.constEnd()) {
            out += *found;
        } else {
            out += m.captured(0);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString bodyText(const QString& html)
{
    static const QRegularExpression body(QStringLiteral(R"(<body\b[^>]*>(.*?)(</body\s*>|$))"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression dropped(QStringLiteral(R"(<(head|script|style|title)\b.*?</\1\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral(R"(<br\s*/?>)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A block starts and ends a line: the page's Enter after a bare first line opens a <div>.
    static const QRegularExpression blockEdges(
        QStringLiteral(R"(</?(p|div|li|h[1-6]|tr|blockquote|pre|ul|ol|table|dd|dt)\b[^>]*>)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression markEdges(QStringLiteral(" *([\\x{1}\\x{2}]) *"));
    constexpr QChar kBreak(0x2);    // a line break of its own (<br>)
    constexpr QChar kBlockEnd(0x1); // a line ends here unless one just did (or none began)
    QString text = QString(html).remove(kBreak).remove(kBlockEnd);
    if (const QRegularExpressionMatch m = body.match(text); m.hasMatch())
        text = m.captured(1);
    text.remove(comments).remove(dropped);
    text.replace(breaks, QString(kBreak));
    text.replace(blockEdges, QString(kBlockEnd));
    text.remove(tags);
    // As the page shows it: white space in the markup is one blank, lines come from the markup.
    text.replace(blanks, QStringLiteral(" "));
    text.replace(markEdges, QStringLiteral("\\1"));
    QString lines;
    lines.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c == kBreak)
            lines += u'\n';
        else if (c != kBlockEnd)
            lines += c;
        else if (!lines.isEmpty() && !lines.endsWith(u'\n'))
            lines += u'\n';
    }
    return decodeEntities(lines).trimmed();
}

void removeUnUsedFragmentsDimensions(int count, GrossingAreaLoadedState& form)
{
    if (!form.textControllersLength || !form.textControllersBreadth || !form.textControllersHeight)
        return;
    FragmentRules::emptyBeyond(count, *form.textControllersLength, *form.textControllersBreadth,
                               *form.textControllersHeight);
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
    const bool cytology = caseType == QStringLiteral("general cytology");
    const bool prostate = caseType == QStringLiteral("prostate histology");
    if (cytology) {
        info.grossAttr(3) = form.clarity.value_or(QString());
        info.grossAttr(5) = form.volume.value_or(QString());
    } else if (prostate) {
        info.grossAttr(1) = orNullText(form.cores);
        if (form.proStateTextControllersLength) {
            static const QRegularExpression ends(QStringLiteral("^[,.]+|[,.]+$"));
            info.grossAttr(2) = QString(*form.proStateTextControllersLength).remove(ends);
        } else {
            // No length field on the form: the stored lengths stay.
            info.grossAttr(2) = loaded.specimenInfo.grossAttr(2);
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
    // A form without a fragment field never loaded the jar's fragments: a save must not empty
    // what another workstation or an earlier form stored.
    if (!cytology && !prostate && !hasFragmentField(form))
        for (int slot = 1; slot <= SpecimenInfoModel::kGrossAttrCount; ++slot)
            if (slot != 4 && slot != 6)
                info.grossAttr(slot) = loaded.specimenInfo.grossAttr(slot);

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
