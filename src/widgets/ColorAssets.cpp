#include "widgets/ColorAssets.h"

#include "widgets/Resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace vemo {

namespace {

using Variants = std::pair<QColor, QColor>; // light, dark

const QHash<QString, Variants>& palette()
{
    static const QHash<QString, Variants> colors = [] {
        ensureResourcesLoaded();
        QHash<QString, Variants> result;
        QFile file(QStringLiteral(":/palette.json"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QJsonObject variants = it.value().toObject();
            result.insert(it.key(), {QColor(variants.value(QLatin1String("light")).toString()),
                                     QColor(variants.value(QLatin1String("dark")).toString())});
        }
        return result;
    }();
    return colors;
}

bool isDarkPalette() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

} // namespace

QColor colorAsset(const QString& name, bool isDark)
{
    const auto it = palette().constFind(name);
    if (it == palette().constEnd())
        return QColor();
    return isDark ? it->second : it->first;
}

QColor colorAsset(const QString& name) { return colorAsset(name, isDarkPalette()); }

void fillWithColorAsset(QWidget& widget, const QString& name)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colorAsset(name));
    widget.setPalette(palette);
}

} // namespace vemo
