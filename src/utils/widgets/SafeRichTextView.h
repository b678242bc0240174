#pragma once

#include <QTextBrowser>
#include <QTextDocument>

// A document that never loads a resource: images, style sheets and anything else an HTML text
// points at (local files, data URLs, Qt resources) stay unloaded.
class InertTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Read-only rich text from outside (note bodies, an order's clinical information) that sizes
// itself to its content. It loads nothing, runs nothing and never follows a link itself: with
// links enabled a click is only reported through linkActivated, the caller decides.
class SafeRichTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeRichTextView(bool linksEnabled, QWidget* parent = nullptr);

    void setHtmlText(const QString& html);
    void setPlainTextContent(const QString& text);
    // The default font and colour of the text (the HTML may still make parts bold or italic).
    void setTextStyle(const QFont& font, const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void linkActivated(const QString& link);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int m_lastHeight = -1;
};
