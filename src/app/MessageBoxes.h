#pragma once
// The program's message boxes: those that the run asks for, and the error box that shows an
// exception the way the application object does.
#include <QString>
#include <exception>

namespace pellorin {

// Shows a modal box with the text, the caption, an OK button and the icon that the flags
// name (MB_ICONSTOP, MB_ICONWARNING; none for MB_OK), and waits until it is closed.
void ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

// The message with a full stop added when it does not already end in one ("." or "。").
QString WithFullStop(const QString& message);

// The error box: the exception's message with a full stop, the application's title as
// caption, a stop icon and OK.
void ShowException(const std::exception& error);

}  // namespace pellorin
