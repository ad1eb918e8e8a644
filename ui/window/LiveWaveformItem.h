#pragma once

#include "Core/audio/LevelMeter.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The live waveform: the meter's recent levels as rounded bars, drawn in one pass whenever
// the meter publishes (every 0.14 s while recording).
class LiveWaveformItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LevelMeter *meter READ meter WRITE setMeter NOTIFY meterChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LiveWaveformItem(QQuickItem *parent = nullptr);

    [[nodiscard]] LevelMeter *meter() const { return m_meter; }
    void setMeter(LevelMeter *meter);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // The bars of `levels` on a canvas of `size`, filled with `color` at the bars' opacity.
    static void paintLevels(QPainter &painter, const QList<float> &levels, const QSizeF &size, const QColor &color);

Q_SIGNALS:
    void meterChanged();
    void colorChanged();

private:
    QPointer<LevelMeter> m_meter;
    QColor m_color;
};
