#pragma once

#include <QList>
#include <QObject>

// The recent input levels of a running recording, oldest first, for the live waveform.
// Main thread only.
class LevelMeter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)

public:
    static constexpr int capacity = 120;

    explicit LevelMeter(QObject *parent = nullptr);

    const QList<float> &levels() const { return m_levels; }

    // Once the capture runs: a full row of silence, so the waveform starts at its width.
    void start();
    // One level (clamped to 0…1); only the last `capacity` are kept.
    void append(float level);
    void stop();

Q_SIGNALS:
    void levelsChanged();

private:
    QList<float> m_levels;
};
