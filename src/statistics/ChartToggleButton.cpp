#include "statistics/ChartToggleButton.h"

#include "widgets/ColorAssets.h"
#include "widgets/SymbolIcons.h"

namespace vemo {

QToolButton* makeChartToggleButton(const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("chartToggleButton"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(symbolIcon(QStringLiteral("square.bottomthird.inset.filled"),
                               colorAsset(QStringLiteral("ImageButtonTextColor"))));
    button->setIconSize(QSize(12, 12));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

} // namespace vemo
