#pragma once

#include "Core/services/CalendarBackend.h"
#include "platform/calendar/SourceFile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

class CalendarSubscriptions;
class QFileSystemWatcher;
class QTimer;

// The calendars of this computer as iCalendar sources: every .ics file and every vdir folder
// (one .ics per item, as vdirsyncer, khal and todoman keep them) in the calendars folder,
// plus the subscribed addresses. There is no permission to ask for: access is granted.
class CalendarFolders : public CalendarBackend
{
    Q_OBJECT

public:
    // Opens a folder for the user (the desktop's file manager); the application layer sets it.
    using Opener = std::function<void(const QUrl &)>;
    static void setDefaultOpener(Opener opener);

    // Over $XDG_DATA_HOME/Norvane/calendars and the cache folder for subscriptions.
    explicit CalendarFolders(QObject *parent = nullptr);
    CalendarFolders(const QString &folder, const QString &cacheFolder, QObject *parent = nullptr);
    ~CalendarFolders() override;

    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] CalendarSubscriptions &subscriptions() const { return *m_subscriptions; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    [[nodiscard]] Access access() const override { return Access::fullAccess; }
    void requestAccess(std::function<void(bool)> answer) override;
    [[nodiscard]] QList<Calendar> load(const QDateTime &from, const QDateTime &to) override;
    void openSettings() override;

    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

private:
    struct Parsed {
        SourceFile::Stamp stamp;
        QDateTime from;
        QDateTime to;
        bool ok = false;
        std::optional<QString> calendarName;
        QList<Occurrence> occurrences;
    };

    // One file read through the cache; none when it cannot be read or parsed.
    const Parsed *parsedFile(const QString &path, const QDateTime &from, const QDateTime &to);
    std::optional<Calendar> loadFile(const QString &path,
        const QString &id,
        const QString &fallbackTitle,
        const QDateTime &from,
        const QDateTime &to);
    std::optional<Calendar> loadVdir(
        const QString &path, const QStringList &files, const QDateTime &from, const QDateTime &to);
    // Each vdir folder with its item files.
    void collectFolders(const QString &path, int depth, QList<std::pair<QString, QStringList>> &out) const;
    void skip(const QString &path, const SourceFile::Stamp &stamp);
    void watch(const QStringList &paths);

    QString m_folder;
    CalendarSubscriptions *m_subscriptions = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_quiet = nullptr; // folds a burst of file events into one notice
    QSet<QString> m_userAddresses;
    QHash<QString, Parsed> m_cache;
    QSet<QString> m_reportedBroken; // one log line per broken file and stamp
    Opener m_opener;
};
