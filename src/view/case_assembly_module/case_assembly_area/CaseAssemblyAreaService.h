#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

class QWidget;

namespace CaseAssemblyAreaService {

// A light-blue information box: a blue information icon, 12 of space and the text.
QWidget* buildInfoBanner(const QString& text, int innerPadding, QWidget* parent, int containerPadding = 18,
                         int fontWeight = QFont::Normal, QMargins margin = {});

} // namespace CaseAssemblyAreaService
