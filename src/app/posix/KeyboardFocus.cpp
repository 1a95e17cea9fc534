// On Linux: the toolkit's ask, and on X a focus of the present time besides.
#include "app/KeyboardFocus.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>

namespace pellorin {

void GiveKeyboardNow(QWindow& window) {
  window.requestActivate();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // A window not yet shown again cannot take the focus: the toolkit's ask waits for it.
  if (x11 == nullptr || !window.isExposed()) return;
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                      XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
}

}  // namespace pellorin
