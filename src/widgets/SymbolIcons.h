#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace vemo {

// The program's own symbol images (src/resources/icons), named after the symbols the views
// ask for ("folder", "chevron.backward", ...). Each is drawn in one colour at any size: the
// given colour, or, when it is invalid, the palette's text colour for the icon's state, so
// that disabled buttons grey out their symbol. An unknown name gives a null icon.
QIcon symbolIcon(const QString& systemName, const QColor& color = QColor());

// Whether the program ships a symbol of this name.
bool hasSymbol(const QString& systemName);

} // namespace vemo
