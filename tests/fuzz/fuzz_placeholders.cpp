// The gross-description placeholder conversions on any template and any jar and form values:
// from the saved jar record, from the form into HTML, and into plain text. No value may add
// markup to the HTML: every "<" of the result is the template's own or a value label's.

#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

void checkNoMarkupAdded(const QString& html, const QString& templateText)
{
    static const QRegularExpression labels(
        QStringLiteral(R"(<label contenteditable = "false" id="[A-Za-z]+">|</label>)"));
    QString rest = html;
    rest.remove(labels);
    if (rest.count(QLatin1Char('<')) > templateText.count(QLatin1Char('<'))) {
        std::fprintf(stderr, "placeholders: a value added markup\n");
        __builtin_trap();
    }
}

} // namespace

// Input: the template, then the values, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString templateText = QString::fromUtf8(parts.first());
    qsizetype next = 1;
    const auto value = [&]() {
        return next < parts.size() ? QString::fromUtf8(parts.at(next++)) : QString();
    };

    GrossingLoaded loaded;
    SpecimenInfoModel& jar = loaded.specimenInfo;
    for (QString* field : {&jar.patientName, &jar.patientDOB, &jar.bodySite, &jar.subSite, &jar.siteSubSite,
                           &jar.subSiteDispName, &jar.bodySiteDispName, &jar.extractionProcedure,
                           &jar.sequenceLabel, &jar.grossDateTime, &jar.grossUser, &jar.jarGrossedDate,
                           &jar.grossedUserDisplayName, &loaded.jarDetails.specimenStatus})
        *field = value();
    loaded.shorttoLongDimensionsFormat = size % 2 == 1;

    GrossingAreaLoadedState form;
    for (std::optional<QString>* field :
         {&form.color, &form.fixative, &form.fragmentCount, &form.volume, &form.clarity, &form.cores,
          &form.pieces, &form.conatinerAnatomic, &form.proStateTextControllersLength})
        *field = value();
    form.cassetCount = value();
    form.textControllersLength = QStringList{value(), value()};
    form.textControllersBreadth = QStringList{value()};
    form.textControllersHeight = QStringList{value(), value(), value()};

    SpecimenInfoModel record = jar;
    record.grossAttr(1) = value();
    record.grossAttr(4) = value();
    record.fixative = value();
    record.pieces = value();
    record.containerAnatomicSite = value();
    record.volumn = value();
    record.cassetteCount = value().size();

    using namespace GrossDescriptionPlaceholders;
    checkNoMarkupAdded(grossDescriptionPlaceHolderToHTML(form, loaded, templateText), templateText);
    checkNoMarkupAdded(grossDescriptionPlaceHolderToHTMLWindowsInitial(loaded, {}, record, templateText),
                       templateText);
    (void)grossDescriptionPlaceHolderRemover(form, loaded, templateText);
    return 0;
}
