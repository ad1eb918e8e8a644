#pragma once

#include <QCoreApplication>
#include <QString>

// A failure of the system speech engine, with its Italian message.
struct SpeechError {
    Q_DECLARE_TR_FUNCTIONS(SpeechError)

public:
    enum class Kind {
        noLocale, // no supported locale for `locale`, the identifier as asked for
        unavailable, // no transcription on this computer
        stalled, // no result for longer than the stall time
        system, // the platform's error, its text in `systemText`
    };

    Kind kind = Kind::system;
    QString locale;
    QString systemText;

    [[nodiscard]] static SpeechError make(Kind kind, QString locale = {}, QString systemText = {})
    {
        return SpeechError{kind, std::move(locale), std::move(systemText)};
    }

    [[nodiscard]] QString message() const;

    bool operator==(const SpeechError &) const = default;
};
