/*
 * Turns a marked moment into a short message: the recorder's signal sets the text and the flag,
 * and a timer takes the flag down again. Both steps announce themselves through one signal.
 */
#include "ui/window/MomentFeedback.h"

#include "Core/files/Timecode.h"
#include "Core/recorder/RecorderModel.h"

MomentFeedback::MomentFeedback(QObject *parent)
    : MomentFeedback(RecorderModel::shared(), TimerSource::system(), parent)
{
}

MomentFeedback::MomentFeedback(RecorderModel *recorder, TimerSource &timers, QObject *parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_timers(timers)
{
    if (m_recorder)
        connect(m_recorder, &RecorderModel::momentMarked, this, &MomentFeedback::onMarked);
}

MomentFeedback::~MomentFeedback() = default;

void MomentFeedback::onMarked(double at)
{
    m_text = tr("Momento segnato a %1").arg(Timecode::clockText(qint64(at)));
    m_shown = true;
    Q_EMIT changed();
    // Each mark shows for its own time, from the last one on.
    m_hide = m_timers.after(showFor, this, [this] {
        // Moved into a local so that the member is already empty when the signal goes out, and the
        // timer's handle lives until this callback ends.
        const std::unique_ptr<TimerSource::Pending> done = std::move(m_hide);
        m_shown = false;
        Q_EMIT changed();
    });
}
