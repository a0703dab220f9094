#pragma once

struct QMetaObject;

namespace vemo {

// Makes the top-level windows of `windowClass`, a plain QWidget subclass, read by screen
// readers as windows named by their titles, as main windows and dialogs are; Qt reads a plain
// widget as a pane, which is not announced as a window. Called from the class's constructor;
// calling it again is cheap.
void readAsWindow(const QMetaObject& windowClass);

} // namespace vemo
