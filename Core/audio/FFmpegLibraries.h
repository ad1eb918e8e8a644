/*
 * Declares a table of function pointers that stands in for linking against FFmpeg: its headers
 * supply types and version numbers, while the addresses come from open(). The four lists below are
 * the single source for this: each is expanded once to declare the members of Api and once in
 * open() to look the same names up, so the two cannot drift apart. Code calls a function as a
 * member of av(), for example av().av_frame_alloc(). Calling the global function of that name
 * instead would bring back the link-time dependency.
 */
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

// The FFmpeg functions this program calls, by library.
#define NORVANE_AVUTIL_FUNCTIONS(F)                                                                                    \
    F(av_audio_fifo_alloc)                                                                                             \
    F(av_audio_fifo_free)                                                                                              \
    F(av_audio_fifo_read)                                                                                              \
    F(av_audio_fifo_size)                                                                                              \
    F(av_audio_fifo_write)                                                                                             \
    F(av_channel_layout_check)                                                                                         \
    F(av_channel_layout_copy)                                                                                          \
    F(av_channel_layout_default)                                                                                       \
    F(av_channel_layout_uninit)                                                                                        \
    F(av_dict_free)                                                                                                    \
    F(av_dict_set)                                                                                                     \
    F(av_frame_alloc)                                                                                                  \
    F(av_frame_free)                                                                                                   \
    F(av_frame_get_buffer)                                                                                             \
    F(av_frame_unref)                                                                                                  \
    F(av_freep)                                                                                                        \
    F(av_log_set_level)                                                                                                \
    F(av_opt_set_double)                                                                                               \
    F(av_samples_alloc)                                                                                                \
    F(av_strerror)
#define NORVANE_AVCODEC_FUNCTIONS(F)                                                                                   \
    F(av_packet_alloc)                                                                                                 \
    F(av_packet_free)                                                                                                  \
    F(av_packet_rescale_ts)                                                                                            \
    F(av_packet_unref)                                                                                                 \
    F(avcodec_alloc_context3)                                                                                          \
    F(avcodec_find_encoder)                                                                                            \
    F(avcodec_free_context)                                                                                            \
    F(avcodec_open2)                                                                                                   \
    F(avcodec_parameters_from_context)                                                                                 \
    F(avcodec_parameters_to_context)                                                                                   \
    F(avcodec_receive_frame)                                                                                           \
    F(avcodec_receive_packet)                                                                                          \
    F(avcodec_send_frame)                                                                                              \
    F(avcodec_send_packet)
#define NORVANE_AVFORMAT_FUNCTIONS(F)                                                                                  \
    F(av_find_best_stream)                                                                                             \
    F(av_read_frame)                                                                                                   \
    F(av_write_frame)                                                                                                  \
    F(av_write_trailer)                                                                                                \
    F(avformat_alloc_output_context2)                                                                                  \
    F(avformat_close_input)                                                                                            \
    F(avformat_find_stream_info)                                                                                       \
    F(avformat_free_context)                                                                                           \
    F(avformat_new_stream)                                                                                             \
    F(avformat_open_input)                                                                                             \
    F(avformat_write_header)                                                                                           \
    F(avio_closep)                                                                                                     \
    F(avio_open2)
// F is applied without separators between the entries, so the macro passed in has to bring its own
// semicolon, as both users of these lists do. The order within a list affects the order of Api's
// members and of the names in the log, not how a function is found.
#define NORVANE_SWRESAMPLE_FUNCTIONS(F)                                                                                \
    F(swr_alloc_set_opts2)                                                                                             \
    F(swr_convert)                                                                                                     \
    F(swr_free)                                                                                                        \
    F(swr_get_out_samples)                                                                                             \
    F(swr_init)

// FFmpeg's libraries are opened at the first call, not when the program starts: with the codecs
// they bring they are about half of what the dynamic loader does before the window can show.
// Those of the version built against are opened; should one be missing, each of its functions
// fails as FFmpeg's own do (an error code, a null pointer, nothing done) and the log says why.
namespace FFmpeg {

// A plain set of pointers that owns nothing: copying it copies addresses, which stay good because
// the libraries are not unloaded. Use one that came from open() or av(); Api{} on its own holds
// nulls, and calling through those is undefined.
struct Api {
// The name is the member's own: it cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define NORVANE_FFMPEG_POINTER(name) decltype(&::name) name;
    // av_frame_alloc expands to a member of type AVFrame *(*)() with that same name. decltype does
    // not evaluate its operand, so no symbol is needed at link time, and the leading "::" picks
    // FFmpeg's global function over the member being declared.
    NORVANE_AVUTIL_FUNCTIONS(NORVANE_FFMPEG_POINTER)
    NORVANE_AVCODEC_FUNCTIONS(NORVANE_FFMPEG_POINTER)
    NORVANE_AVFORMAT_FUNCTIONS(NORVANE_FFMPEG_POINTER)
    NORVANE_SWRESAMPLE_FUNCTIONS(NORVANE_FFMPEG_POINTER)
#undef NORVANE_FFMPEG_POINTER
};

// The libraries' file names: by default those of the version built against.
struct Libraries {
    // builtAgainst() fills these four with designated initialisers, which C++ requires in
    // declaration order, so reordering them here means reordering them there.
    QString avutil;
    QString avcodec;
    QString avformat;
    QString swresample;

    // Takes the major numbers from the headers at compile time. FFmpeg may change its structures
    // between majors, and code compiled for one layout must not run against another.
    static Libraries builtAgainst();
};

// The functions of the libraries named; those of a library that cannot be opened (or that
// lacks one) fail, and the log says why.
Api open(const Libraries &libraries);

// Opens the libraries built against at the first call, from any thread.
const Api &av();

} // namespace FFmpeg
