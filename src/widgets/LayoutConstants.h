#pragma once

#include <QRect>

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

// The width limits of a table column kind.
struct ColumnWidth {
    int min;
    int ideal;
    int max;
};

inline constexpr ColumnWidth durationColumnWidth{80, 80, 80};
inline constexpr ColumnWidth projectColumnWidth{80, 100, 150};
inline constexpr ColumnWidth tagColumnWidth{80, 100, 150};
inline constexpr ColumnWidth applicationColumnWidth{100, 100, 150};
inline constexpr ColumnWidth startColumnWidth{80, 80, 80};
inline constexpr ColumnWidth endColumnWidth{80, 80, 80};
inline constexpr ColumnWidth titleColumnWidth{200, 200, 1000};
inline constexpr ColumnWidth urlColumnWidth{200, 200, 1000};
inline constexpr ColumnWidth domainColumnWidth{160, 160, 240};
inline constexpr ColumnWidth ratioColumnWidth{40, 40, 40};

} // namespace vemo::layout
