// Time labels in notes and transcripts: any text gives a time that is one, and every label we
// write reads back as its own whole seconds.
#include "Core/files/Timecode.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const Timecode::Split split = Timecode::split(text);
    if (split.at && (!std::isfinite(*split.at) || *split.at < 0))
        Fuzz::fail("time-labels", "a label's time is no time", text);
    if (!split.at && split.text != text)
        Fuzz::fail("time-labels", "a text without a label changed", text);
    if (split.text.size() > text.size())
        Fuzz::fail("time-labels", "the text grew", text);
    if (const auto range = TranscriptSegmentsStore::parseTimeRange(text))
        if (!std::isfinite(range->first) || !std::isfinite(range->second))
            Fuzz::fail("time-labels", "a time range that is no time", text);

    // The first eight bytes as seconds: labels of up to some thirty thousand years read back.
    if (size >= sizeof(double)) {
        double seconds = 0;
        std::memcpy(&seconds, data, sizeof seconds);
        if (std::isfinite(seconds) && seconds >= 0 && seconds < 1e12) {
            const QString label = Timecode::label(seconds);
            const Timecode::Split back = Timecode::split(QStringLiteral("a ") + label + QStringLiteral(" b"));
            if (back.at != std::round(seconds) || back.text != QStringLiteral("a b"))
                Fuzz::fail("time-labels", "a label reads back differently", label);
        }
    }
    return 0;
}
