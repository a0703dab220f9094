#pragma once

#include <QStringList>

class QWidget;

namespace vemo::test {

// The interactive controls of a window (or of a menu) that a screen reader would announce
// without a name: buttons, fields, spin boxes, combo boxes, calendars, sliders, item views
// with their cells (but the blank ones of a table row) and column headers, charts (graphics
// views), tabs and menu actions, and the window itself unless it is read as a named window or
// dialog. Each entry says the control's class, objectName and its place below the window, so a
// failing test can print the list as it is.
QStringList unnamedControls(QWidget* window);

} // namespace vemo::test
