#include "Core/audio/FFmpegLibraries.h"

#include "Core/base/Log.h"

#include <QLibrary>

#include <cerrno>
#include <cstdio>
#include <type_traits>

namespace FFmpeg {

namespace {

// What a function of a library that could not be opened does: fails as FFmpeg's own do.
template <typename R, typename... Arguments> R unavailable(Arguments...)
{
    // The failure value follows from the return type: avcodec_find_encoder gives null, swr_init
    // gives AVERROR(ENOSYS), a negative number as callers of FFmpeg expect, and av_frame_free does
    // nothing.
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return R(AVERROR(ENOSYS));
}

// The argument serves type deduction alone and is not called, so resolve() can pass the null
// pointer it has just received.
template <typename R, typename... Arguments> constexpr auto unavailableLike(R (*)(Arguments...)) -> R (*)(Arguments...)
{
    return &unavailable<R, Arguments...>;
}

// Its error text says why, for the messages that quote it.
int unavailableText(int, char *buffer, size_t size)
{
    // snprintf cuts the text to `size` and ends it with a null character, so a short buffer is not
    // overrun.
    std::snprintf(buffer, size, "%s", "FFmpeg's libraries could not be loaded");
    return AVERROR(ENOSYS);
}

template <typename Function> void resolve(QLibrary &library, const char *name, Function &into, QStringList &missing)
{
    into = reinterpret_cast<Function>(library.resolve(name));
    if (!into) {
        missing << QString::fromLatin1(name);
        into = unavailableLike(into);
    }
}

// With major 61, "avcodec" becomes "libavcodec.so.61".
QString soname(const char *name, int major)
{
    return u"lib"_qs + QString::fromLatin1(name) + u".so."_qs + QString::number(major);
}

} // namespace

Libraries Libraries::builtAgainst()
{
    return {
        .avutil = soname("avutil", LIBAVUTIL_VERSION_MAJOR),
        .avcodec = soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
        .avformat = soname("avformat", LIBAVFORMAT_VERSION_MAJOR),
        .swresample = soname("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    };
}

Api open(const Libraries &libraries)
{
    Api api{};
    QStringList missing;
    // A file that fails to load adds one entry here, and each of its functions adds its name to
    // `missing`.
    QStringList problems;
    // A library stays loaded when its QLibrary goes: nothing here unloads it.
    const auto load = [&problems](const QString &file) {
        auto library = std::make_unique<QLibrary>(file);
        if (!library->load())
            problems << library->errorString();
        return library;
    };
#define NORVANE_FFMPEG_RESOLVE(name) resolve(*library, #name, api.name, missing);
    {
        const auto library = load(libraries.avutil);
        NORVANE_AVUTIL_FUNCTIONS(NORVANE_FFMPEG_RESOLVE)
        if (!library->isLoaded())
            api.av_strerror = &unavailableText;
    }
    {
        const auto library = load(libraries.avcodec);
        NORVANE_AVCODEC_FUNCTIONS(NORVANE_FFMPEG_RESOLVE)
    }
    {
        const auto library = load(libraries.avformat);
        NORVANE_AVFORMAT_FUNCTIONS(NORVANE_FFMPEG_RESOLVE)
    }
    {
        const auto library = load(libraries.swresample);
        NORVANE_SWRESAMPLE_FUNCTIONS(NORVANE_FFMPEG_RESOLVE)
    }
#undef NORVANE_FFMPEG_RESOLVE
    if (!problems.isEmpty() || !missing.isEmpty())
        Log::line(Log::Area::audio,
            u"FFmpeg non disponibile: "_qs + problems.join(u"; "_qs)
                + (missing.isEmpty() ? QString() : u" (funzioni mancanti: "_qs + missing.join(u", "_qs) + u')'));
    return api;
}

const Api &av()
{
    // A static local is initialised once even when threads race, the others waiting meanwhile; a
    // failed load is therefore not tried again.
    static const Api api = open(Libraries::builtAgainst());
    return api;
}

} // namespace FFmpeg
