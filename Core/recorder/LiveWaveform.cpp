/*
 * Turns sound levels into bar rectangles that share the given width evenly.
 */
#include "Core/recorder/LiveWaveform.h"

#include <algorithm>

namespace LiveWaveform {

QList<Bar> bars(const QList<float> &levels, double width, double height)
{
    QList<Bar> out;
    const auto n = levels.size();
    if (n == 0)
        return out;
    // Ten levels in a width of 118 give (118 - 18) / 10 = 10 each; a hundred would give -0.8, so
    // the minimum of 2 applies.
    const double w = std::max((width - gap * double(n - 1)) / double(n), minimumWidth);
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double h = std::max(height * double(levels.at(i)), minimumHeight);
        out.append(Bar{double(i) * (w + gap), (height - h) / 2, w, h, w / 2});
    }
    return out;
}

} // namespace LiveWaveform
