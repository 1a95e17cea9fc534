#pragma once
// What the three windows share in their look: a fixed dialog border, the button-face
// background, the window font, placement at the centre of the desktop, and controls placed
// at fixed pixel positions.
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace pellorin {

// The hints of a fixed dialog border: a title bar with a close box and no minimise or
// maximise box. A window adds its type (Qt::Window, Qt::Dialog). On X11 they reach the
// window manager as the Motif hints' functions and decorations, which most window managers
// follow; openbox keeps its minimise and close buttons whatever they say.
Qt::WindowFlags FixedBorderHints();
// A fixed dialog border whose title bar has no system menu and no buttons.
Qt::WindowFlags FixedBorderHintsWithoutButtons();

// Gives the window its caption, its fixed client size, the button-face background and the
// window font, which its controls inherit; a minimised window is shown again at once.
void SetUpForm(QWidget& form, const QString& caption, int clientWidth, int clientHeight);

// A font of the given family whose characters are pixelHeight pixels high (internal
// leading not counted), as a negative font height of the layouts gives it.
QFont PixelFont(const QString& family, int pixelHeight);

// The windows' font: "MS Sans Serif" of height -11.
QFont FormFont();

// Moves the window so that it sits at the centre of the desktop of its screen.
void CenterOnDesktop(QWidget& window);

// A label of fixed size: plain text (never markup), top-left aligned, no automatic sizing.
QLabel* FixedLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height);

// The same settings for a label made elsewhere (a label of a class of its own); returns it.
QLabel* PlaceLabel(QLabel* label, const char* name, const QString& text, int left, int top, int width, int height);

// A push button at a fixed place that is never a default button: Return presses it only
// when it has the focus, and then it does, as Space does.
QPushButton* FixedButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                         int height);

}  // namespace pellorin
