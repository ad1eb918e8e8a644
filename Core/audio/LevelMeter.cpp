/*
 * Keeps a sliding window of levels, full of zeros after start() and empty after stop(), and
 * signals after every change.
 */
#include "Core/audio/LevelMeter.h"

#include <algorithm>
#include <cmath>

LevelMeter::LevelMeter(QObject *parent)
    : QObject(parent)
{
}

void LevelMeter::start()
{
    m_levels = QList<float>(capacity, 0.0f);
    Q_EMIT levelsChanged();
}

void LevelMeter::append(float level)
{
    // std::clamp would let NaN through, so non-finite values become silence.
    if (!std::isfinite(level))
        level = 0.0f;
    m_levels.append(std::clamp(level, 0.0f, 1.0f));
    if (m_levels.size() > capacity)
        m_levels.remove(0, m_levels.size() - capacity);
    Q_EMIT levelsChanged();
}

void LevelMeter::stop()
{
    m_levels.clear();
    Q_EMIT levelsChanged();
}
