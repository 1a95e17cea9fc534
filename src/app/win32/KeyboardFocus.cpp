// On Windows the later start hands the foreground over itself, so the toolkit's ask is all.
#include "app/KeyboardFocus.h"

#include <QWindow>

namespace pellorin {

void GiveKeyboardNow(QWindow& window) { window.requestActivate(); }

}  // namespace pellorin
