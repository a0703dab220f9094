#pragma once

#include <QString>

namespace vemo {

// Prints one line on standard output and flushes it: the program's only way of reporting
// absorbed failures. Line breaks inside `text` are kept as they are.
void printLine(const QString& text);

} // namespace vemo
