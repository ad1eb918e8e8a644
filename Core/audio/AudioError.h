#pragma once

#include <QString>

// A failure of the audio layer. Our own failures carry the domain "Norvane", a code and an
// Italian text; failures of the libraries underneath (PulseAudio, FFmpeg, the file system)
// keep their own domain and description.
struct AudioError {
    QString domain;
    int code = 0;
    QString localizedDescription;

    [[nodiscard]] static AudioError norvane(int code, const QString &text)
    {
        return {QStringLiteral("Norvane"), code, text};
    }
    [[nodiscard]] static AudioError platform(const QString &domain, int code, const QString &text)
    {
        return {domain, code, text};
    }

    bool operator==(const AudioError &) const = default;
};
