/*
 * Lays out a panel over the window with a title bar and, below it, up to three read-only parts:
 * pieces, grossing comments and embedding comments. The constructor does all the building from the
 * options, and a part whose field setting is absent is left out. The comment boxes start empty and
 * are filled by a queued call once the event loop runs. The popup flag in Utils is up from
 * construction until the finished signal.
 */
#include "view/embedding_module/embedding_jar_information/EmbeddingCassetteCommentsDialogue.h"

#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The result has the form #rrggbb for use in a style sheet; any alpha is dropped.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

EmbeddingCassetteCommentsDialogue::EmbeddingCassetteCommentsDialogue(QWidget* window, Options options)
    : OverlayDialog(window, Theme::veil, false), m_options(std::move(options))
{
    setObjectName(QStringLiteral("cassetteCommentsDialog"));
    QWidget* host = hostWindow(window);
    // Without a host window the sizes are worked out from 1280 by 800.
    const QSize windowSize = host ? host->size() : QSize(1280, 800);
    const bool hasEmbedding = m_options.embeddingCommentsField.has_value();
    // The embedding box gets extra room: in a window 800 high the limit is 533 with it and 400
    // without.
    const int maxHeight = int(windowSize.height() / (hasEmbedding ? 1.5 : 2.0));

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("cassetteCommentsPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("cassetteCommentsBody"));
    frame->setFixedWidth(windowSize.width() / 2);
    frame->setMaximumHeight(maxHeight);

    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* close = DialogParts::roundCloseButton(36, 0, frame);
    close->setObjectName(QStringLiteral("cassetteCommentsClose"));
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(); });
    QWidget* header =
        DialogParts::titleBar(kTitlePrefix + m_options.cassetteName, close, 24, 10, frame, 12, 0);
    header->setFixedHeight(60);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    // This name matches the one given to styleBlueFrame, and the attribute below makes Qt paint a
    // style-sheet background on the plain widget.
    body->setObjectName(QStringLiteral("cassetteCommentsBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    outer->addWidget(body, 1);

    // Pieces need both a text and a setting, while a comment box appears for its setting alone,
    // even with an empty text.
    if (!m_options.pieces.isEmpty() && m_options.piecesField) {
        auto* label = new QLabel(m_options.piecesField->heading, body);
        label->setObjectName(QStringLiteral("cassettePiecesLabel"));
        label->setFont(Utils::pixelFont(14, QFont::DemiBold));
        label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 128);"));
        auto* box = new QLineEdit(m_options.pieces, body);
        box->setObjectName(QStringLiteral("cassettePiecesBox"));
        box->setReadOnly(true);
        box->setFixedSize(140, 48);
        box->setFont(Utils::pixelFont(16));
        column->addWidget(label);
        column->addWidget(box);
    }
    if (m_options.grossingCommentsField)
        m_grossingBox = commentBox(QStringLiteral("grossingCommentsBox"), *m_options.grossingCommentsField,
                                   16, body, column);
    if (m_options.embeddingCommentsField)
        m_embeddingBox = commentBox(QStringLiteral("embeddingCommentsBox"), *m_options.embeddingCommentsField,
                                    18, body, column);
    // With a comment box the panel takes the full limit; without one it stays as low as its
    // content allows.
    if (m_grossingBox || m_embeddingBox)
        frame->setFixedHeight(maxHeight); // the comment boxes share what the header leaves
    else
        column->addStretch(1);

    // The boxes take their texts once the dialog is drawn.
    QTimer::singleShot(0, this, [this] {
        if (m_grossingBox)
            m_grossingBox->setPlainText(m_options.grossingComments);
        if (m_embeddingBox)
            m_embeddingBox->setPlainText(m_options.embeddingComments);
    });

    // The flag goes up at construction, not on show, and finished brings it down, so a dialog once
    // built has to be shown and closed.
    Utils::setPopupOpen(true);
    connect(this, &QDialog::finished, this, [] { Utils::setPopupOpen(false); });
}

EmbeddingCassetteCommentsDialogue::~EmbeddingCassetteCommentsDialogue() = default;

// Each box is added with stretch 1, so two of them split the spare height evenly. The box is
// returned empty, for the constructor to keep and fill later.
QPlainTextEdit* EmbeddingCassetteCommentsDialogue::commentBox(const QString& objectName,
                                                              const FormFieldSetting& field, int labelSize,
                                                              QWidget* body, QVBoxLayout* layout)
{
    auto* label = new QLabel(field.heading, body);
    label->setObjectName(objectName + QStringLiteral("Label"));
    label->setFont(Utils::pixelFont(labelSize, QFont::DemiBold));
    auto* box = new QPlainTextEdit(body);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    box->setFont(Utils::pixelFont(16));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: 6px;"
                                      " color: black; padding: 6px; }")
                           .arg(hex(Theme::fieldGrey)) +
                       DialogParts::thinScrollBarStyle(6));
    layout->addWidget(label);
    layout->addWidget(box, 1);
    return box;
}

// The close icon calls closeRoute directly and does not pass through this check.
void EmbeddingCassetteCommentsDialogue::dismissRequested()
{
    // Esc closes this dialog only while it is the current route.
    if (isTopRoute())
        closeRoute();
}

#include "moc_EmbeddingCassetteCommentsDialogue.cpp"
