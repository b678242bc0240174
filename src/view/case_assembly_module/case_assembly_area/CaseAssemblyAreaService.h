#pragma once

#include "data/models/Specimen.h"

#include <QFont>
#include <QSet>
#include <optional>
#include <QMargins>
#include <QString>

class QWidget;

namespace CaseAssemblyAreaService {

// A light-blue information box: a blue information icon, 12 of space and the text.
QWidget* buildInfoBanner(const QString& text, int innerPadding, QWidget* parent, int containerPadding = 18,
                         int fontWeight = QFont::Normal, QMargins margin = {});

// A slide tile's background: pale red with findings (matched by material id), pale violet when
// newly verified, none otherwise.
std::optional<QString> getSlideBackgroundColor(const SlideInformation& slide, const QSet<qint64>& withFindings);

} // namespace CaseAssemblyAreaService
