/*
 * Looks on disk at each call, trying the WAV before the M4A; hasAudio() rests on the same lookup,
 * so the two follow one rule.
 */
#include "Core/store/MeetingAudio.h"

#include <QFile>

namespace MeetingAudio {

std::optional<QString> playable(const QString &folder)
{
    for (const char16_t *name : {u"mixed_16k.wav", u"audio.m4a"}) {
        const QString file = folder + QLatin1Char('/') + QString::fromUtf16(name);
        if (QFile::exists(file))
            return file;
    }
    return std::nullopt;
}

bool hasAudio(const QString &folder)
{
    return playable(folder).has_value();
}

} // namespace MeetingAudio
