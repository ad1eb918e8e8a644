#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// One meeting folder as read from disk: a snapshot, rebuilt on every read.
struct Meeting {
    QString id; // the folder's name
    QString folder; // absolute location of the folder
    QDateTime date; // the time in the name, or the stored override
    QString title;
    std::optional<QString> folderName; // the project
    std::optional<QString> publishedId;
    std::optional<QString> publishedURL;
    std::optional<QString> publishedKey;
    std::optional<QString> eventId;
    std::optional<QString> meetingURL;
    std::optional<double> duration;
    bool isDebrief = false;

    friend bool operator==(const Meeting &, const Meeting &) = default;
};

size_t qHash(const Meeting &meeting, size_t seed = 0) noexcept;

// Its fields are Qt values that can be moved as bytes: lists of it grow and shift by memmove.
Q_DECLARE_TYPEINFO(Meeting, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Meeting)
