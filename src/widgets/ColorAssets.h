#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace vemo {

// The program's named colours ("ChartBackgroundColor", "TableHeaderColor", "ChartDividerColor",
// "ImageButtonTextColor", "TreeIconColor", "BackgroundTextColor", "GroupLabelColor"), each with
// a light and a dark variant (src/resources/palette.json). The variant follows the current
// application palette: dark when its window colour is dark. An unknown name gives an invalid
// colour.
QColor colorAsset(const QString& name);
// The variant of one appearance, whatever the palette.
QColor colorAsset(const QString& name, bool isDark);
// Paints `widget`'s background in the named colour.
void fillWithColorAsset(QWidget& widget, const QString& name);

} // namespace vemo
