/*
 * Computes bar heights, ring fractions and breakdown widths for the statistics charts, without
 * keeping any state. Non-finite input is turned into zero first, and small floors keep divisors
 * above zero and bars visible. The QML entry points unpack variants, call the typed functions and
 * pack the results again in the same order.
 */
#include "ui/home/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double smallestScale = 0.001;
constexpr double labelsHeight = 40;
constexpr double smallestArea = 10;

// NaN and infinities draw as nothing rather than poisoning the scale.
double orZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

double ChartGeometry::scaleOf(const QList<double> &values)
{
    // Starting from zero means negative values never set the scale.
    double largest = 0;
    for (double value : values)
        largest = std::max(largest, orZero(value));
    return largest <= smallestScale ? smallestScale : largest;
}

double ChartGeometry::barArea(double frameHeight)
{
    return std::max(orZero(frameHeight) - labelsHeight, smallestArea);
}

QList<ChartBar> ChartGeometry::bars(const QList<AnalyticsBin> &bins, double frameHeight, const ValueLabel &valueLabel)
{
    QList<double> values;
    values.reserve(bins.size());
    for (const AnalyticsBin &bin : bins)
        values.append(bin.value);
    const double scale = scaleOf(values);
    const double area = barArea(frameHeight);
    QList<ChartBar> out;
    out.reserve(bins.size());
    for (const AnalyticsBin &bin : bins) {
        ChartBar bar;
        const double value = orZero(bin.value);
        // In a 140-point frame the area is 100: values 2 and 4 give scale 4 and heights 50 and
        // 100, while a value of 0 gets the minimum of 4.
        bar.height = std::max(area * value / scale, minimumBar);
        // Decided by the value, not the drawn height; exactly 0.008 gets no text.
        bar.labelled = value > labelThreshold;
        bar.text = bar.labelled && valueLabel ? valueLabel(value) : QStringLiteral(" ");
        bar.label = bin.label;
        out.append(bar);
    }
    return out;
}

QList<DonutSegment> ChartGeometry::donutSegments(const QList<double> &values)
{
    double total = 0;
    for (double value : values)
        total += orZero(value);
    const double divisor = total <= smallestScale ? smallestScale : total;
    QList<DonutSegment> out;
    out.reserve(values.size());
    double before = 0;
    for (double value : values) {
        // The end of one segment and the start of the next come from the same running sum, so they
        // meet exactly. Values 1 and 3 give 0 to 0.25 and 0.25 to 1.
        const double start = before / divisor;
        before += orZero(value);
        out.append({start, before / divisor});
    }
    return out;
}

double ChartGeometry::breakdownBar(double fraction, double rowWidth)
{
    return std::max(orZero(rowWidth) * orZero(fraction), minimumBreakdownBar);
}

QVariantList ChartGeometry::barsOf(const QVariantList &bins, double frameHeight)
{
    QList<AnalyticsBin> plain;
    QStringList texts;
    plain.reserve(bins.size());
    for (const QVariant &entry : bins) {
        // An entry that cannot be converted becomes a default bin with value 0, so bars and texts
        // keep matching indexes.
        const auto bin = entry.value<ChartBin>();
        plain.append({static_cast<int>(plain.size()), bin.label, bin.value});
        texts.append(bin.valueText);
    }
    // The page's texts come with the bins; the geometry only decides which of them show.
    QList<ChartBar> drawn = bars(plain, frameHeight, {});
    QVariantList out;
    out.reserve(drawn.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        // The empty callback left a space in every bar; only labelled ones get their text back.
        if (drawn[i].labelled)
            drawn[i].text = texts.value(i);
        out.append(QVariant::fromValue(drawn[i]));
    }
    return out;
}

QVariantList ChartGeometry::segmentsOf(const QVariantList &values)
{
    QList<double> plain;
    plain.reserve(values.size());
    // A value that is not a number converts to 0 and yields an empty segment, keeping one segment
    // per input.
    for (const QVariant &value : values)
        plain.append(value.toDouble());
    QVariantList out;
    for (const DonutSegment &segment : donutSegments(plain))
        out.append(QVariant::fromValue(segment));
    return out;
}
