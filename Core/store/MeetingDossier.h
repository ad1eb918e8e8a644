#pragma once

#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What the AI is told about one meeting: its own texts, attachments, project knowledge and
// related earlier meetings, as titled sections within fixed character budgets.
struct MeetingDossier {
    struct Section {
        QString title;
        QString body;

        friend bool operator==(const Section &, const Section &) = default;
    };

    // A video call (with the service's name when known) or a meeting in the room (with the place).
    struct Mode {
        enum class Kind { call, inPerson };
        Kind kind = Kind::call;
        std::optional<QString> detail; // service for a call, place in person

        static Mode call(std::optional<QString> service) { return {Kind::call, std::move(service)}; }
        static Mode inPerson(std::optional<QString> place) { return {Kind::inPerson, std::move(place)}; }

        friend bool operator==(const Mode &, const Mode &) = default;
    };

    QString title;
    QDateTime date;
    std::optional<QString> project;
    QStringList attendees;
    std::optional<Mode> mode;
    QList<Section> sections;
    QStringList sources;
    bool hasTranscript = false;
    bool transcriptClipped = false;

    // The dossier as prompt text.
    [[nodiscard]] QString text() const;

    [[nodiscard]] static std::optional<Mode> modeFor(const std::optional<CalEvent> &event,
        const std::optional<Meeting> &meeting);

    // The beginning and the end of a text that is longer than the limit, with a notice in the middle
    // naming what was clipped; lengths in grapheme clusters.
    [[nodiscard]] static QString clipped(const QString &text, int limit, const QString &what);
    // The one project of the meetings that have one, else none.
    [[nodiscard]] static std::optional<QString> commonFolder(const QList<Meeting> &meetings);

    // The meeting's own texts together, the project context, the attachments and earlier meetings.
    static constexpr int ownTextsBudget = 49'400;
    static constexpr int transcriptFloor = 24'700;
    static constexpr int attachmentsRoom = 24'000;
    static constexpr int attachmentMinimumRoom = 600;
    static constexpr int previousCallsMinimumBudget = 500;
    static constexpr int previousCallsLimit = 3;
    static constexpr int previousCallShare = 2'200;
};

// What a pre-call brief is prepared from.
struct BriefSource {
    std::variant<CalEvent, Meeting> source;

    // "e:" + the event's id, or "n:" + the meeting's id.
    [[nodiscard]] QString id() const;
};
