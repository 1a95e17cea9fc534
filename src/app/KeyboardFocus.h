#pragma once
// Giving a window of the program the keyboard when the player asked for it by another act
// than one in the window itself (a later start of the program).

class QWindow;

namespace pellorin {

// Asks that window have the keyboard now. The toolkit's own ask carries the time of the last
// event the program saw, and an X server ignores an ask older than its last change of focus
// (the later start's box took it since), so on X the window is also given the focus as of
// the server's present time.
void GiveKeyboardNow(QWindow& window);

}  // namespace pellorin
