#pragma once

#include "utils/MaskTextInputFormatter.h"

#include <QObject>
#include <QPointer>

class QLineEdit;

// Runs a mask formatter on every edit of a line edit. The field keeps its current text until the
// user edits it; the binder lives as long as the field.
class MaskLineEditBinder : public QObject {
    Q_OBJECT
public:
    MaskLineEditBinder(QLineEdit* edit, const std::optional<QString>& mask,
                       const MaskTextInputFormatter::Filter& filter);

    MaskTextInputFormatter& formatter() { return m_formatter; }

private:
    void onEdited(const QString& text);
    void remember();

    QPointer<QLineEdit> m_edit;
    MaskTextInputFormatter m_formatter;
    TextEditValue m_last; // the field as it was before the edit under way
};
