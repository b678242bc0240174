#include "utils/widgets/MaskLineEditBinder.h"

#include <QLineEdit>

MaskLineEditBinder::MaskLineEditBinder(QLineEdit* edit, const std::optional<QString>& mask,
                                       const MaskTextInputFormatter::Filter& filter)
    : QObject(edit), m_edit(edit), m_formatter(mask, filter, edit->text())
{
    m_last.text = edit->text();
    remember();
    connect(edit, &QLineEdit::textEdited, this, &MaskLineEditBinder::onEdited);
    // Caret and selection moves between edits; during an edit the text differs and they are skipped.
    connect(edit, &QLineEdit::cursorPositionChanged, this, &MaskLineEditBinder::remember);
    connect(edit, &QLineEdit::selectionChanged, this, &MaskLineEditBinder::remember);
}

void MaskLineEditBinder::remember()
{
    if (!m_edit)
        return;
    if (m_edit->text() != m_last.text)
        return;
    if (m_edit->hasSelectedText()) {
        m_last.selectionStart = m_edit->selectionStart();
        m_last.selectionEnd = m_edit->selectionEnd();
    } else {
        m_last.selectionStart = m_last.selectionEnd = m_edit->cursorPosition();
    }
}

void MaskLineEditBinder::onEdited(const QString& text)
{
    const int caret = m_edit->cursorPosition();
    const TextEditValue shown = m_formatter.formatEditUpdate(m_last, TextEditValue::collapsed(text, caret));
    m_last = shown; // before setText, so the moves it causes are remembered against the new text
    if (m_edit->text() != shown.text)
        m_edit->setText(shown.text);
    m_edit->setCursorPosition(shown.selectionStart);
}

#include "moc_MaskLineEditBinder.cpp"
