#pragma once
// What the application object is given before the first window is made: its title and
// icon, the font substitutions and Qt's own Traditional Chinese texts, built into the program.
#include <QString>

class QApplication;

namespace pellorin {

// The application's title from the executable's path: the file name up to its first dot,
// every letter after the first in lower case ("/kit/Pellorin.exe" gives "Pellorin").
QString ApplicationTitle(const QString& executablePath);

// Maps the layouts' font names onto fonts the machine has: "細明體" to the Ming face
// "AR PL UMing TW", "MS Sans Serif" to a sans face with the Ming face for Chinese.
void InstallFontSubstitutions();

// Sets the title (from the path the program was started by) and the icon "MAINICON",
// installs the font substitutions and Qt's zh_TW translation from the program's resources, so
// that standard buttons read 確定 and 取消 on every machine: a player's has no Qt translations
// folder, and the static Windows program would find none.
void SetUpApplication(QApplication& app, const QString& programPath);

}  // namespace pellorin
