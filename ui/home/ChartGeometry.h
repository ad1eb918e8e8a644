#pragma once

#include "Core/store/AnalyticsDigest.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// One bar of the hours chart as the statistics page hands it to the chart.
class ChartBin
{
    Q_GADGET
    QML_VALUE_TYPE(chartBin)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(double value MEMBER value)
    Q_PROPERTY(QString valueText MEMBER valueText)

public:
    QString label;
    double value = 0; // hours
    QString valueText; // the label shown above the bar when it is tall enough to have one

    friend bool operator==(const ChartBin &, const ChartBin &) = default;
};

// A bar as drawn: its height in points and the text above it (a single space when none).
class ChartBar
{
    Q_GADGET
    QML_VALUE_TYPE(chartBar)
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(bool labelled MEMBER labelled)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString label MEMBER label)

public:
    double height = 0;
    bool labelled = false;
    QString text;
    QString label;

    friend bool operator==(const ChartBar &, const ChartBar &) = default;
};

// A ring segment: fractions of the circle and the arc angles in degrees, clockwise from 3 o'clock.
class DonutSegment
{
    Q_GADGET
    QML_VALUE_TYPE(donutSegment)
    Q_PROPERTY(double start MEMBER start)
    Q_PROPERTY(double end MEMBER end)
    Q_PROPERTY(double startAngle READ startAngle)
    Q_PROPERTY(double sweepAngle READ sweepAngle)

public:
    double start = 0;
    double end = 0;

    // The first segment starts at 12 o'clock.
    [[nodiscard]] double startAngle() const { return -90.0 + 360.0 * start; }
    [[nodiscard]] double sweepAngle() const { return 360.0 * (end - start); }

    friend bool operator==(const DonutSegment &, const DonutSegment &) = default;
};

// One row of a ranked breakdown list.
class BreakdownRow
{
    Q_GADGET
    QML_VALUE_TYPE(breakdownRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(double fraction MEMBER fraction)
    Q_PROPERTY(QColor dot MEMBER dot)
    Q_PROPERTY(bool hasDot READ hasDot)

public:
    QString label;
    QString text;
    double fraction = 0; // of the largest value of the list
    QColor dot; // invalid: no dot

    [[nodiscard]] bool hasDot() const { return dot.isValid(); }

    friend bool operator==(const BreakdownRow &, const BreakdownRow &) = default;
};

// The numbers of the two statistics charts and the breakdown bars, kept out of QML so that they
// can be checked without pixels.
class ChartGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double labelThreshold = 0.008; // hours; below it a bar has no value text
    static constexpr double minimumBar = 4;
    static constexpr double minimumBreakdownBar = 6;

    // The largest value, raised to 0.001 when it is 0.001 or less (none: 0.001).
    [[nodiscard]] static double scaleOf(const QList<double> &values);
    // The frame's height minus the labels' 40 points, never below 10.
    [[nodiscard]] static double barArea(double frameHeight);
    using ValueLabel = std::function<QString(double)>;
    // One bar per bin, in order; the tallest fills the bar area, none is lower than 4 points.
    [[nodiscard]] static QList<ChartBar> bars(const QList<AnalyticsBin> &bins,
        double frameHeight,
        const ValueLabel &valueLabel = &AnalyticsDigest::hoursLabel);
    // Consecutive fractions of the circle, without gaps; all zero gives empty segments.
    [[nodiscard]] static QList<DonutSegment> donutSegments(const QList<double> &values);
    // A breakdown bar: the row's width times the fraction, never narrower than 6 points.
    [[nodiscard]] static double breakdownBar(double fraction, double rowWidth);

    // The same for QML: bins are chartBin values, the result chartBar values.
    Q_INVOKABLE static QVariantList barsOf(const QVariantList &bins, double frameHeight);
    Q_INVOKABLE static QVariantList segmentsOf(const QVariantList &values);
    Q_INVOKABLE static double barAreaOf(double frameHeight) { return barArea(frameHeight); }
    Q_INVOKABLE static double breakdownBarOf(double fraction, double rowWidth)
    {
        return breakdownBar(fraction, rowWidth);
    }

    static ChartGeometry *create(QQmlEngine *, QJSEngine *) { return new ChartGeometry; }
};

Q_DECLARE_METATYPE(ChartBin)
Q_DECLARE_METATYPE(ChartBar)
Q_DECLARE_METATYPE(DonutSegment)
Q_DECLARE_METATYPE(BreakdownRow)
