#pragma once
// What the application object is given before the first window is made: its title and
// icon, the font substitutions and Qt's own Traditional Chinese texts.
#include <QString>

class QApplication;

namespace pellorin {

// The application's title from the executable's path: the file name up to its first dot,
// every letter after the first in lower case ("/kit/Pellorin.exe" gives "Pellorin").
QString ApplicationTitle(const QString& executablePath);

// Maps the layouts' font names onto fonts the machine has: "細明體" to the Ming face
// "AR PL UMing TW", "MS Sans Serif" to a sans face with the Ming face for Chinese.
void InstallFontSubstitutions();

// Sets the title (from the executable's path) and the icon "MAINICON", installs the font
// substitutions and loads Qt's zh_TW translation, so that standard buttons read 確定 (they
// read OK where the translation is not installed).
void SetUpApplication(QApplication& app);

}  // namespace pellorin
