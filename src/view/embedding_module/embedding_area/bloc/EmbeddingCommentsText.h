#pragma once

// The embedding comment's text, one for the whole run: the comment field shows and edits it, the
// save sends it and the mandatory check reads it. It outlives the field, so each opening of the
// form sets it again from the loaded cassette.

#include <QObject>
#include <QString>

class EmbeddingCommentsText : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged(m_text);
    }

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};
