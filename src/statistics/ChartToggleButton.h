#pragma once

#include <QToolButton>

namespace vemo {

// The small borderless button that shows or hides a chart: the symbol
// "square.bottomthird.inset.filled" without a title, in "ImageButtonTextColor".
QToolButton* makeChartToggleButton(const QString& accessibleName, QWidget* parent = nullptr);
// The strip above a chart holding its toggle at the trailing end: "TableHeaderColor" with a
// one-point "ChartDividerColor" line over its top edge.
QWidget* makeChartHeaderStrip(QToolButton* toggle);

} // namespace vemo
