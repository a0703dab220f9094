#include "tree/TextRules.h"

#include <QTextBoundaryFinder>

namespace vemo {

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// QChar::isSpace covers the space separators, the line and paragraph separators and the
// controls tab, line feed, vertical tab, form feed, carriage return and next line.
QString trimmedText(const QString& text) { return text.trimmed(); }

} // namespace vemo
