#pragma once

#include <QMap>
#include <QRect>
#include <QString>

// Sizes shared by the code that opens a window and the view that fills it, and the width
// limits of every table column kind, in points.
namespace vemo::layout {

// Window content rectangles.
inline constexpr QRect projectEditWindowRect(0, 0, 320, 180);
inline constexpr QRect filterEditWindowRect(0, 0, 520, 420);
inline constexpr QRect datePickerWindowRect(0, 0, 360, 220);
inline constexpr QRect settingsWindowRect(0, 0, 520, 260);

// Label-column widths: only the width is used.
inline constexpr QRect projectEditCenterRect(0, 0, 130, 0);
inline constexpr QRect filterEditCenterRect(0, 0, 180, 0);
inline constexpr QRect settingsCenterRect(0, 0, 350, 0);

// Column widths keyed "min", "ideal" and "max"; a missing key sets no limit of that kind.
using ColumnWidth = QMap<QString, int>;

namespace detail {
inline ColumnWidth columnWidth(int min, int ideal, int max)
{
    return {{QStringLiteral("min"), min}, {QStringLiteral("ideal"), ideal}, {QStringLiteral("max"), max}};
}
} // namespace detail

#define VEMO_COLUMN_WIDTH(name, min, ideal, max)                                  \
    inline const ColumnWidth& name()                                              \
    {                                                                             \
        static const ColumnWidth width = detail::columnWidth(min, ideal, max);    \
        return width;                                                             \
    }

VEMO_COLUMN_WIDTH(durationColumnWidth, 80, 80, 80)
VEMO_COLUMN_WIDTH(projectColumnWidth, 80, 100, 150)
VEMO_COLUMN_WIDTH(tagColumnWidth, 80, 100, 150)
VEMO_COLUMN_WIDTH(applicationColumnWidth, 100, 100, 150)
VEMO_COLUMN_WIDTH(startColumnWidth, 80, 80, 80)
VEMO_COLUMN_WIDTH(endColumnWidth, 80, 80, 80)
VEMO_COLUMN_WIDTH(titleColumnWidth, 200, 200, 1000)
VEMO_COLUMN_WIDTH(urlColumnWidth, 200, 200, 1000)
VEMO_COLUMN_WIDTH(domainColumnWidth, 160, 160, 240)
VEMO_COLUMN_WIDTH(ratioColumnWidth, 40, 40, 40)

#undef VEMO_COLUMN_WIDTH

} // namespace vemo::layout
