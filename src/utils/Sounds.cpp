/*
 * Holds the sound paths in the form ScreenInterface::playSound() takes, defined once for the whole
 * program.
 */
#include "utils/Utils.h"

namespace Sounds {
const QString success = QStringLiteral("sounds/success.mp3");
const QString failedAir = QStringLiteral("sounds/failed_air.mp3");
const QString errorAlert = QStringLiteral("sounds/erroralert.mp3");
const QString errorBuzz = QStringLiteral("sounds/errorbuzz.mp3");
} // namespace Sounds
