#include "statistics/ChartToggleButton.h"

#include "widgets/ColorAssets.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vemo {

namespace {

class HeaderStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colorAsset(QStringLiteral("TableHeaderColor")));
        painter.fillRect(QRect(0, 0, width(), 1), colorAsset(QStringLiteral("ChartDividerColor")));
    }
};

} // namespace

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

QWidget* makeChartHeaderStrip(QToolButton* toggle)
{
    auto* strip = new HeaderStrip;
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 5, 0, 10);
    layout->addStretch();
    layout->addWidget(toggle);
    return strip;
}

} // namespace vemo
