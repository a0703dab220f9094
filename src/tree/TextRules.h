#pragma once

#include <QString>

namespace vemo {

// User-perceived characters (extended grapheme clusters) in `text`, blanks included: a letter
// with combining marks, a flag or an emoji family counts once. The length rules of the editors
// count these, never UTF-16 units.
int graphemeCount(const QString& text);

// `text` without Unicode white space and line breaks at either end.
QString trimmedText(const QString& text);

} // namespace vemo
