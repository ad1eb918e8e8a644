#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// An action line taken out of its note file, kept so that it can be put back.
struct DeletedTodo {
    QString id; // a UUID, 36 characters
    QString meetingID;
    QString meetingTitle;
    QString file; // "notes.md" or "mynotes.md"
    QString rawLine; // exactly as it stood in the file
    int originalLine = 0; // 0-based, the file split at "\n"
    QDateTime deletedAt;

    friend bool operator==(const DeletedTodo &, const DeletedTodo &) = default;

    // Seven keys; "deletedAt" in seconds since 2001-01-01 UTC.
    QJsonObject toJson() const;
    // None unless every key is present with its type.
    static std::optional<DeletedTodo> fromJson(const QJsonValue &value);
};

size_t qHash(const DeletedTodo &todo, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(DeletedTodo)
