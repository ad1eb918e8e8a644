// Lengths of recordings from their headers, which an interrupted writer or another program
// may leave in any state: no failure, and a length that is one.
#include "Core/base/FileIO.h"
#include "Core/store/AudioFileLength.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QString s_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_path = Fuzz::isolate() + QStringLiteral("/audio");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)FileIO::writeData(s_path, Fuzz::bytes(data, size));
    const std::optional<AudioFileLength::Length> length = AudioFileLength::read(s_path);
    if (!length)
        return 0;
    if (length->frames < 0)
        Fuzz::fail("audio-length", "a negative number of frames", QString::number(length->frames));
    if (!std::isfinite(length->sampleRate) || length->sampleRate < 0)
        Fuzz::fail("audio-length", "a sample rate that is none", QString::number(length->sampleRate));
    return 0;
}
