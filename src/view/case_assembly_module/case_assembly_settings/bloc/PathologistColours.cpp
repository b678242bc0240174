/*
 * Works on colours held as 0xAARRGGBB numbers: two fixed opaque palettes, their text forms, and
 * the check on a choice. A chosen cell goes through choose(), which settles the final colour or
 * turns it down, and colourText() builds on headerText(), so both texts stay alike.
 */
#include "view/case_assembly_module/case_assembly_settings/bloc/PathologistColours.h"

namespace pathologistcolours {

namespace {

QList<quint32> opaque(std::initializer_list<quint32> rgb)
{
    // Palette entries are written as plain RRGGBB; the OR sets alpha to 255, so 0x00E676 becomes
    // 0xFF00E676.
    QList<quint32> out;
    for (quint32 c : rgb)
        out.append(0xFF000000u | c);
    return out;
}

} // namespace

const QList<quint32>& backgroundPalette()
{
    static const QList<quint32> palette =
        opaque({0xFFB8A8, 0xFFC2B3, 0xFFD0C4, 0xFFC48A, 0xFFD09C, 0xFFDDB2, 0xFFE38C, 0xFFECA8,
                0xFFF2BF, 0xB6F4C1, 0xCAFACF, 0xD7FFD9, 0x9FF2E8, 0xB5F7F1, 0xCFFBF7, 0xAED4FF,
                0xBDDFFF, 0xD1EAFF, 0xB7B9FF, 0xC8CBFF, 0xD8DAFF, 0xE5B7FF, 0xEEC6FF, 0xF3D5FF,
                0xFFAFD9, 0xFFC2E4, 0xFFD3ED, 0xC8E7C3, 0xD6F0D2, 0xE3F7E0, 0xFFCCB9});
    return palette;
}

const QList<quint32>& fontPalette()
{
    static const QList<quint32> palette =
        opaque({0xFF1744, 0xFF5252, 0xFF6E40, 0xFF9100, 0xFFAB40, 0xFF6D00, 0xFFFF00, 0xFFD600,
                0x00E676, 0x1DE9B6, 0x00C853, 0x2962FF, 0x2979FF, 0x448AFF, 0x651FFF, 0x7C4DFF,
                0xAA00FF, 0xFF4081, 0xF50057, 0xFF80AB, 0x00E5FF, 0x18FFFF, 0x00B8D4, 0x64DD17,
                0xAEEA00, 0x76FF03, 0xFFD740, 0xFFAB00, 0x00FF9D, 0x4CFF00, 0xFF009D});
    return palette;
}

QString headerText(quint32 colour)
{
    // Padding to eight digits keeps leading zeros, so mid(2) cuts exactly the alpha pair:
    // 0xFF00E676 gives "FF00E676", then "00E676".
    return QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper().mid(2);
}

QString colourText(quint32 colour)
{
    return QStringLiteral("#") + headerText(colour);
}

std::optional<quint32> choose(Role role, std::optional<quint32> chosen, quint32 otherRoleColour)
{
    // A colour with zero alpha counts as no choice, just like nullopt.
    const quint32 colour = chosen && (*chosen >> 24) != 0 ? *chosen
                           : role == Role::background     ? 0xFFFFFFFFu
                                                          : 0xFF000000u;
    if (colour == otherRoleColour)
        return std::nullopt;
    return colour;
}

} // namespace pathologistcolours
