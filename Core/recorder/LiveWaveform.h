#pragma once

#include <QList>

// The geometry of the live waveform: one rounded bar per level, oldest at the left, 2 points
// apart, each at least 2 wide and 3 high, centred vertically. Bars that do not fit at the
// minimum width lie beyond the right edge.
namespace LiveWaveform {

struct Bar {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double cornerRadius = 0;

    friend bool operator==(const Bar &, const Bar &) = default;
};

constexpr double gap = 2;
constexpr double minimumWidth = 2;
constexpr double minimumHeight = 3;
constexpr double barOpacity = 0.95;
// The pane around the canvas.
constexpr double canvasHeight = 34;
constexpr double horizontalPadding = 14;
constexpr double verticalPadding = 12;
constexpr double cornerRadius = 14;
constexpr double borderOpacity = 0.08;

[[nodiscard]] QList<Bar> bars(const QList<float> &levels, double width, double height);

} // namespace LiveWaveform
