#include "view/case_assembly_module/case_assembly_settings/AddPathologistDialog.h"

#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_settings/ColorPickerDialog.h"
#include "view/case_assembly_module/case_assembly_settings/PathologistColourParts.h"
#include "view/shell/Theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using pathologistcolours::Role;

AddPathologistDialog::AddPathologistDialog(QWidget* window, const QString& name, bool isEdit,
                                           QString backgroundColor, QString fontColor,
                                           std::function<void(QVariantMap)> onSaved)
    : OverlayDialog(window, Theme::veil, true), m_name(name), m_background(qRgb(255, 255, 255)),
      m_font(qRgb(0, 0, 0)), m_onSaved(std::move(onSaved))
{
    if (isEdit && !backgroundColor.isEmpty()) {
        m_background = CaseAssemblyViewService::hexToColor(backgroundColor);
        if (!fontColor.isEmpty())
            m_font = CaseAssemblyViewService::hexToColor(fontColor);
    }
    setObjectName(QStringLiteral("addPathologistDialog"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("addPathologistPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#addPathologistPanel { background: white; border-radius: 14px; }"));
    frame->setFixedWidth(640);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 16);
    column->addWidget(new DialogHeader(
        isEdit ? QStringLiteral("Edit Pathologist") : QStringLiteral("Add Pathologist"),
        [this] { dismissRequested(); }, frame));

    // The body scrolls when it does not fit.
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("addPathologistBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#addPathologistBody { background: white; }"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 12, 20, 12);
    rows->setSpacing(12);
    m_preview = new PreviewChip(name, m_background, m_font, 260, body);
    rows->addWidget(m_preview);
    m_backgroundPanel = new ColorSelector(
        QStringLiteral("Background Colour"), m_background, pathologistcolours::backgroundPalette(), true,
        [this] { m_backgroundPanel->setOpen(!m_backgroundPanel->isOpen()); },
        [this](std::optional<QRgb> c) { choose(Role::background, c); },
        [this] { openPicker(Role::background); }, body);
    m_backgroundPanel->setObjectName(QStringLiteral("backgroundSelector"));
    rows->addWidget(m_backgroundPanel);
    m_fontPanel = new ColorSelector(
        QStringLiteral("Font Colour"), m_font, pathologistcolours::fontPalette(), false,
        [this] { m_fontPanel->setOpen(!m_fontPanel->isOpen()); },
        [this](std::optional<QRgb> c) { choose(Role::font, c); }, [this] { openPicker(Role::font); }, body);
    m_fontPanel->setObjectName(QStringLiteral("fontSelector"));
    rows->addWidget(m_fontPanel);
    rows->addStretch(1);
    scroll->setWidget(body);
    scroll->setMinimumHeight(std::min(600, body->sizeHint().height() + 24));
    column->addWidget(scroll, 1);
    column->addWidget(
        new DialogSaveButton(
            isEdit ? QStringLiteral("Update") : QStringLiteral("Add"), 200, [this] { save(); }, frame),
        0, Qt::AlignHCenter);
}

void AddPathologistDialog::choose(Role role, std::optional<QRgb> colour)
{
    const std::optional<QRgb> taken =
        pathologistcolours::choose(role, colour, role == Role::background ? m_font : m_background);
    if (!taken)
        return;
    if (role == Role::background) {
        m_background = *taken;
        m_backgroundPanel->setSelected(*taken);
    } else {
        m_font = *taken;
        m_fontPanel->setSelected(*taken);
    }
    m_preview->setColours(m_background, m_font);
}

void AddPathologistDialog::openPicker(Role role)
{
    QPointer<AddPathologistDialog> self(this);
    auto* picker =
        new ColorPickerDialog(hostWindow(this), QColor(role == Role::background ? m_background : m_font), {},
                              [self, role](QColor c) {
                                  if (self)
                                      self->choose(role, c.rgb());
                              },
                              {});
    picker->showRoute();
}

void AddPathologistDialog::save()
{
    const QVariantMap result{{QStringLiteral("name"), m_name},
                             {QStringLiteral("backgroundColor"), backgroundColor()},
                             {QStringLiteral("fontColor"), fontColor()}};
    auto onSaved = m_onSaved;
    closeRoute(QDialog::Accepted);
    if (onSaved)
        onSaved(result);
}

void AddPathologistDialog::dismissRequested()
{
    // Closed without "Add" / "Update": nothing is handed back.
    closeRoute();
}

#include "moc_AddPathologistDialog.cpp"
