/*
 * Writes a removed action line to JSON and reads it back, and hashes it over its fields. Reading
 * is strict: one missing or mistyped key rejects the whole entry, so a caller never gets a
 * half-filled value.
 */
#include "Core/store/DeletedTodo.h"

#include "Core/base/Dates.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <cmath>

QJsonObject DeletedTodo::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("meetingID"), meetingID},
        {QStringLiteral("meetingTitle"), meetingTitle},
        {QStringLiteral("file"), file},
        {QStringLiteral("rawLine"), rawLine},
        {QStringLiteral("originalLine"), originalLine},
        {QStringLiteral("deletedAt"), Dates::toReferenceSeconds(deletedAt)},
    };
}

std::optional<DeletedTodo> DeletedTodo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A missing key reads as an undefined value, which is not a string, so absence and a wrong
    // type fail alike.
    const auto text = [&](const char *key, QString &into) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (!v.isString())
            return false;
        into = v.toString();
        return true;
    };
    DeletedTodo todo;
    if (!text("id", todo.id) || !text("meetingID", todo.meetingID) || !text("meetingTitle", todo.meetingTitle)
        || !text("file", todo.file) || !text("rawLine", todo.rawLine))
        return std::nullopt;

    const QJsonValue line = object.value(QLatin1String("originalLine"));
    // JSON numbers are doubles: 3.0 is accepted, 3.5 is not. The range test must come before the
    // cast, because converting a double that does not fit an int is undefined behaviour.
    const double index = line.toDouble(std::nan(""));
    if (!line.isDouble() || !std::isfinite(index) || index != std::trunc(index) || index < -2147483648.0
        || index > 2147483647.0)
        return std::nullopt;
    todo.originalLine = int(index);

    const QJsonValue at = object.value(QLatin1String("deletedAt"));
    if (!at.isDouble())
        return std::nullopt;
    todo.deletedAt = Dates::fromReferenceSeconds(at.toDouble());
    // A number of the right type can still lie outside what a date can hold.
    if (!todo.deletedAt.isValid())
        return std::nullopt;
    return todo;
}

size_t qHash(const DeletedTodo &todo, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, todo.id);
    seed = combine(seed, todo.meetingID);
    seed = combine(seed, todo.meetingTitle);
    seed = combine(seed, todo.file);
    seed = combine(seed, todo.rawLine);
    seed = combine(seed, todo.originalLine);
    return combine(seed, todo.deletedAt);
}
