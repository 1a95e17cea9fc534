#pragma once
// Whether the windows' texts are drawn: a character that no font the program has can draw
// shows as an empty box, and nothing else would tell. The end-to-end runs ask for a report.
#include <QString>
#include <QStringList>

class QWidget;

namespace pellorin {

// The characters of the texts in the window and its controls (labels, buttons, group box
// captions, edit fields; the title bar is the system's to draw) that the control's font, its
// fallbacks included, cannot draw, one entry each: "U+7E3D in 「text」".
QStringList UndrawnCharacters(const QWidget& window);

// When $PELLORIN_GLYPH_REPORT names a file, every window is checked as it is shown and a line
// appended to the file: "checked TITLE", then "undrawn TITLE: ENTRY" for each character found.
void ReportUndrawnCharactersWhenAsked();

}  // namespace pellorin
