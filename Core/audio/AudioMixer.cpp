/*
 * Mixes up to two tracks into one 16-bit file. The outer function opens the readers, owns the side
 * file and settles its fate by removing or renaming it. The inner loop pulls one chunk from each
 * reader per pass, adds them sample by sample and hands the sum to the writer, until both readers
 * are exhausted or the caller gives up.
 */
#include "Core/audio/AudioMixer.h"

#include "Core/audio/Mono16kReader.h"
#include "Core/audio/Wav16kMonoWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace AudioMixer {

namespace {

AudioError nothingRecorded()
{
    return AudioError::norvane(2, QCoreApplication::translate("AudioMixer", "Nessun audio registrato."));
}

// A null reader stands for an absent track; the callers test for it instead of handling an error.
std::unique_ptr<Mono16kReader> openTrack(const std::optional<QString> &path)
{
    return path ? Mono16kReader::open(*path) : nullptr;
}

std::expected<void, AudioError> mixInto(
    Mono16kReader *system, Mono16kReader *mic, Wav16kMonoWriter &writer, const std::atomic<bool> *abandon)
{
    std::vector<qint16> out;
    out.reserve(std::size_t(Mono16kReader::chunkFrames));
    bool wrote = false;
    for (;;) {
        if (abandon && abandon->load()) {
            return std::unexpected(
                AudioError::norvane(6, QCoreApplication::translate("AudioMixer", "Unione interrotta.")));
        }
        // Both readers advance together, one chunk a pass. The tracks stay aligned as long as a
        // reader returns a short chunk only at its end. An absent track yields an empty span each
        // time, which adds nothing.
        const std::span<const float> a = system ? system->next() : std::span<const float>();
        const std::span<const float> b = mic ? mic->next() : std::span<const float>();
        if (a.empty() && b.empty()) {
            break;
        }
        // The longer chunk decides: with 16,000 and 4,000 samples, the last 12,000 carry one track
        // alone.
        const std::size_t length = std::max(a.size(), b.size());
        out.resize(length);
        // A NaN from a float file counts as silence: it would pass the clamp, and turning it
        // into an integer is undefined. Infinities of both signs add up to NaN too.
        const auto sample = [](std::span<const float> track, std::size_t i) {
            return i < track.size() && !std::isnan(track[i]) ? track[i] : 0.0f;
        };
        for (std::size_t i = 0; i < length; ++i) {
            // For example 0.7 + 0.6 is clamped from 1.3 to 1 and stored as 32,767, while a sum of
            // -0.25 gives -8,191.
            float sum = sample(a, i) + sample(b, i);
            if (std::isnan(sum)) {
                sum = 0.0f;
            }
            // Truncation towards zero keeps the range at ±32,767.
            out[i] = qint16(std::clamp(sum, -1.0f, 1.0f) * 32767.0f);
        }
        if (auto written = writer.write(out); !written) {
            return written;
        }
        wrote = true;
    }
    if (!wrote) {
        return std::unexpected(nothingRecorded());
    }
    return writer.finish();
}

} // namespace

std::expected<void, AudioError> mix(const std::optional<QString> &system,
    const std::optional<QString> &mic,
    const QString &output,
    const std::atomic<bool> *abandon)
{
    auto systemReader = openTrack(system);
    auto micReader = openTrack(mic);
    // Checked before the side file is created, so this failure leaves nothing to remove.
    if (!systemReader && !micReader) {
        return std::unexpected(nothingRecorded());
    }
    const QString part = output + QStringLiteral(".part");
    auto writer = Wav16kMonoWriter::create(part);
    if (!writer) {
        QFile::remove(part);
        return std::unexpected(writer.error());
    }
    auto mixed = mixInto(systemReader.get(), micReader.get(), **writer, abandon);
    // The file is closed before it is removed or renamed by name below.
    writer->reset(); // closes the part file
    if (!mixed) {
        QFile::remove(part);
        return mixed;
    }
    // rename(2) replaces an existing output in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(output).constData()) != 0) {
        // Saved at once, because removing the file may overwrite errno.
        const int error = errno;
        QFile::remove(part);
        return std::unexpected(
            AudioError::platform(QStringLiteral("POSIX"), error, QString::fromLocal8Bit(std::strerror(error))));
    }
    return {};
}

} // namespace AudioMixer
