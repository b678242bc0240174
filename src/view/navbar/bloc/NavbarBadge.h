#pragma once

// The text of a bottom-bar badge: none up to 0, the count up to 99, "99+" from 100 on.

#include <QString>
#include <optional>

inline std::optional<QString> navbarBadgeText(qint64 count)
{
    if (count <= 0)
        return std::nullopt;
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}
