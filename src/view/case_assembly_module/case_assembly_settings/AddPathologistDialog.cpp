#include "view/case_assembly_module/case_assembly_settings/AddPathologistDialog.h"

#include "utils/ThemeColors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget* colourRow(QWidget* parent, const QString& prefix, const std::function<void(QString)>& pick)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& c : AddPathologistDialog::kPalette) {
        auto* dot = new QPushButton(row);
        dot->setObjectName(prefix + c.mid(1));
        dot->setFixedSize(28, 28);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid #9E9E9E; border-radius: 14px;").arg(c));
        QObject::connect(dot, &QPushButton::clicked, row, [pick, c] { pick(c); });
        layout->addWidget(dot);
    }
    layout->addStretch();
    return row;
}

} // namespace

AddPathologistDialog::AddPathologistDialog(QWidget* window, const QString& name, bool isEdit,
                                           QString backgroundColor, QString fontColor,
                                           std::function<void(QVariantMap)> onSaved)
    : OverlayDialog(window, QColor(255, 255, 255, 180), false),
      m_background(backgroundColor.isEmpty() ? QStringLiteral("#FFFFFF") : backgroundColor.toUpper()),
      m_font(fontColor.isEmpty() ? QStringLiteral("#000000") : fontColor.toUpper()),
      m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("addPathologistDialog"));
    panel()->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    auto* column = new QVBoxLayout(panel());
    auto* header = new QHBoxLayout;
    auto* title =
        new QLabel(isEdit ? QStringLiteral("Edit Pathologist") : QStringLiteral("Add Pathologist"), panel());
    title->setObjectName(QStringLiteral("addPathologistTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    auto* close = new QPushButton(QStringLiteral("✕"), panel());
    close->setObjectName(QStringLiteral("addPathologistClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] { closeRoute(); });
    header->addWidget(title);
    header->addStretch();
    header->addWidget(close);
    column->addLayout(header);

    m_preview = new QLabel(name, panel());
    m_preview->setObjectName(QStringLiteral("previewChip"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumHeight(36);
    column->addWidget(m_preview);

    column->addWidget(new QLabel(QStringLiteral("Background Colour"), panel()));
    column->addWidget(colourRow(panel(), QStringLiteral("backgroundDot"), [this](QString c) {
        m_background = c;
        refresh();
    }));
    column->addWidget(new QLabel(QStringLiteral("Font Colour"), panel()));
    column->addWidget(colourRow(panel(), QStringLiteral("fontDot"), [this](QString c) {
        m_font = c;
        refresh();
    }));
    m_error = new QLabel(panel());
    m_error->setObjectName(QStringLiteral("addPathologistError"));
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    column->addWidget(m_error);

    auto* saveButton = new QPushButton(QStringLiteral("Save"), panel());
    saveButton->setObjectName(QStringLiteral("dialogSaveButton"));
    saveButton->setStyleSheet(
        QStringLiteral("background: %1; color: white; padding: 8px 24px; border-radius: 4px;")
            .arg(ThemeColor::brandBlue));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton, 0, Qt::AlignRight);
    refresh();
}

void AddPathologistDialog::refresh()
{
    m_preview->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border: 1px solid #BDBDBD; border-radius: "
                       "18px; padding: 4px 16px;")
            .arg(m_background, m_font));
    m_error->clear();
}

void AddPathologistDialog::save()
{
    // Text in its own background colour cannot be read.
    if (m_background == m_font) {
        m_error->setText(QStringLiteral("Background and font colour cannot be the same."));
        return;
    }
    const QVariantMap result{{QStringLiteral("fontColor"), m_font},
                             {QStringLiteral("backgroundColor"), m_background}};
    auto onSaved = m_onSaved;
    closeRoute(QDialog::Accepted);
    if (onSaved)
        onSaved(result);
}
