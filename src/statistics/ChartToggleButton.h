#pragma once

#include <QToolButton>

namespace vemo {

// The small borderless button that shows or hides a chart: the symbol
// "square.bottomthird.inset.filled" without a title, in "ImageButtonTextColor".
QToolButton* makeChartToggleButton(const QString& accessibleName, QWidget* parent = nullptr);

} // namespace vemo
