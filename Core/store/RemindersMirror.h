#pragma once

#include <QDateTime>
#include <QString>

// Dated actions mirrored into the user's reminders, keyed by action key. Calls act only
// with access to reminders; none reports an error.
class RemindersMirror
{
public:
    virtual ~RemindersMirror() = default;

    virtual void upsert(const QString &key, const QString &title, const QDateTime &due, bool hasTime) = 0;
    virtual void remove(const QString &key) = 0;
    virtual void setCompleted(const QString &key, bool completed) = 0;
    virtual void rekey(const QString &from, const QString &to, const QString &title) = 0;
};
