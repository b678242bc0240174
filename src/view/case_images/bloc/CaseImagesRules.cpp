#include "view/case_images/bloc/CaseImagesRules.h"

#include "data/repository/SupplementRequests.h"

#include <QRegularExpression>

namespace CaseImagesRules {

QString attachmentName(const QString& path, bool atEmbedding,
                       const std::optional<EmbeddingCaseInformation>& caseInformation,
                       const std::optional<CassetteDetailsModel>& currentCassette, const QDateTime& now)
{
    const QString fileName = SupplementRequests::fileNameOf(path);
    if (!atEmbedding || !caseInformation || !currentCassette)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? fileName : fileName.mid(dot + 1);
    static const QRegularExpression notWord(QStringLiteral("[^A-Za-z0-9_]"));
    QString name =
        QStringList{caseInformation->accessionNumber, caseInformation->siteName,
                    currentCassette->sequenceLabel, QString::number(caseInformation->cassetteSequence),
                    now.toString(QStringLiteral("yyyyMMddHHmmss"))}
            .join(u'_');
    name.remove(notWord);
    return name + u'.' + extension;
}

QString countText(qint64 count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace CaseImagesRules
