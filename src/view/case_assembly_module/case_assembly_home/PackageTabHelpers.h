#pragma once

// Small pieces the Packages tab's list, filter bar and filter panel share: the "N/A" rule of a
// cell, the laboratory account of the requests, the style sheets of pills, choices and tiles, and
// the section header and error box of the panel's list editors.

#include <QJsonValue>
#include <QString>
#include <optional>

class QPushButton;
class QWidget;

namespace packagetab {

// "N/A" for a blank value or the text "null" in any letter case.
QString shown(const QString& value);
QString cellText(const QJsonValue& value);
// The stored laboratory's account id; nothing when none is stored or it cannot be read.
std::optional<qint64> labAccountId();

QString pillStyle();
// A filled button when chosen, a plain one otherwise.
QString choiceStyle(bool chosen);
QString tileStyle(const QString& background, const QString& text, bool semiBold);
QString argbName(quint32 argb);

// Widgets of a list that is drawn again: they go once the current tap has finished.
void clearHost(QWidget* host);
QPushButton* sectionHeader(const QString& text, const QString& name, bool open, QWidget* parent);
// A light red box with an error icon, hidden.
QWidget* errorBox(const QString& text, const QString& name, QWidget* parent);

} // namespace packagetab
