/*
 * Shows HTML or plain text in a browser widget whose height follows its content. Both the view and
 * its document answer resource requests with an empty value, and a click on a link leaves only as
 * a signal. Changes of text, font or width end in fitHeight, which wraps the text at the viewport
 * width and fixes the height; the document layout's size signal leads there too.
 */
#include "utils/widgets/SafeRichTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>

QVariant InertTextDocument::loadResource(int, const QUrl&)
{
    return {};
}

SafeRichTextView::SafeRichTextView(bool linksEnabled, QWidget* parent) : QTextBrowser(parent)
{
    // Has to come before the margin and the layout connection below, which apply to the document
    // set at that moment.
    setDocument(new InertTextDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTextInteractionFlags(linksEnabled ? Qt::TextBrowserInteraction : Qt::TextSelectableByMouse);
    setFocusPolicy(linksEnabled ? Qt::StrongFocus : Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; }"));
    document()->setDocumentMargin(0);
    if (linksEnabled)
        connect(this, &QTextBrowser::anchorClicked, this,
                // Encoded as written: a decoded "%20" is a blank no strict reading accepts.
                [this](const QUrl& url) { emit linkActivated(url.toString(QUrl::FullyEncoded)); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &SafeRichTextView::fitHeight);
}

QVariant SafeRichTextView::loadResource(int, const QUrl&)
{
    return {};
}

void SafeRichTextView::setHtmlText(const QString& html)
{
    // A browser reads a "<" that cannot open a tag ("<4 mm", "< 1") as text; Qt's reader would
    // drop everything from it to the next ">".
    static const QRegularExpression strayOpen(QStringLiteral("<(?![A-Za-z/!?])"));
    QString text = html;
    // "<4 mm" becomes "&lt;4 mm", while "<b>", "</b>" and "<!--" stay as they are.
    text.replace(strayOpen, QStringLiteral("&lt;"));
    setHtml(text);
    fitHeight();
}

void SafeRichTextView::setPlainTextContent(const QString& text)
{
    setPlainText(text);
    fitHeight();
}

void SafeRichTextView::setTextStyle(const QFont& font, const QColor& colour)
{
    document()->setDefaultFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    fitHeight();
}

QSize SafeRichTextView::sizeHint() const
{
    return QSize(QTextBrowser::sizeHint().width(), int(document()->size().height()) + 2);
}

QSize SafeRichTextView::minimumSizeHint() const
{
    // Asks for just 20 px of width, so a layout can narrow the view and let the text wrap.
    return QSize(20, sizeHint().height());
}

void SafeRichTextView::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void SafeRichTextView::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    // Rounded up with 2 px to spare: a content height of 50.3 gives 53.
    const int h = int(std::ceil(document()->size().height())) + 2;
    // Fixing the height causes a resize event, which calls this method again; an unchanged height
    // ends that loop.
    if (h == m_lastHeight)
        return;
    m_lastHeight = h;
    setFixedHeight(h);
    updateGeometry();
}

#include "moc_SafeRichTextView.cpp"
