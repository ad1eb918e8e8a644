#pragma once

#include "Core/audio/AudioError.h"

#include <QString>

#include <atomic>
#include <expected>
#include <optional>

// Turns the two tracks of a recording into "mixed_16k.wav": 16,000 Hz, mono, 16-bit PCM.
namespace AudioMixer {

// Synchronous and slow for long recordings: call it off the main thread.
// Either track may be absent or name a missing file. The two are aligned at their first
// sample and summed with hard clipping. The result is written to `output` + ".part" and
// renamed over `output` only on success; on failure the part file is removed and an
// existing `output` is left as it was.
// Once `abandon` (when given) reads true, the mix stops at the next second of audio.
// Errors: code 2 "Nessun audio registrato." (no track opens, or none yields a sample),
// code 5 "Formato output non valido.", code 6 "Unione interrotta." (abandoned), or the file
// system's error.
[[nodiscard]] std::expected<void, AudioError> mix(const std::optional<QString> &system,
    const std::optional<QString> &mic,
    const QString &output,
    const std::atomic<bool> *abandon = nullptr);

} // namespace AudioMixer
