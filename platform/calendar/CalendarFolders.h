#pragma once

#include "Core/services/CalendarBackend.h"
#include "platform/calendar/IcalReader.h"
#include "platform/calendar/SourceFile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class CalendarSubscriptions;
class SerialQueue;
class QFileSystemWatcher;
class QTimer;

// The calendars of this computer as iCalendar sources: every .ics file and every vdir folder
// (one .ics per item, as vdirsyncer, khal and todoman keep them) in the calendars folder,
// plus the subscribed addresses. There is no permission to ask for: access is granted.
// Each calendar keeps at most IcalReader's budget of occurrences, and one load at most
// kMaxOccurrencesInTotal; a calendar over its share is logged once and kept with what fits.
// The store's loads run on a thread of this object's own.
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
    void loadInBackground(
        const QDateTime &from, const QDateTime &to, const std::function<void(QList<Calendar>)> &done) override;
    void openSettings() override;

    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxOccurrencesInTotal = 100000;

    // A name in a folder as the file system has it (any bytes) and as it is shown.
    struct Entry {
        QByteArray path;
        QString shown;
    };

private:
    struct Parsed {
        SourceFile::Stamp stamp;
        QDateTime from;
        QDateTime to;
        bool ok = false;
        std::optional<QString> calendarName;
        QList<Occurrence> occurrences;
        IcalReader::Budget given; // what the read could spend
        bool cut = false;
        qsizetype stepsUsed = 0;
        std::chrono::milliseconds timeUsed{0};
    };
    struct Subscribed {
        QString id;
        QString path;
        QString fallback;
        QString host;
    };
    struct Collected {
        QList<Calendar> calendars;
        QStringList watched;
    };

    [[nodiscard]] QList<Subscribed> subscribed() const;
    // Reads every source; safe off the main thread (it touches no QObject).
    Collected collect(const QDateTime &from, const QDateTime &to, const QList<Subscribed> &subscribed);
    // One file read through the cache; none when it cannot be read or parsed.
    const Parsed *parsedFile(const Entry &file, const QDateTime &from, const QDateTime &to, IcalReader::Budget budget);
    std::optional<Calendar> loadFile(const Entry &file,
        const QString &id,
        const QString &fallbackTitle,
        const QDateTime &from,
        const QDateTime &to,
        IcalReader::Budget &budget);
    std::optional<Calendar> loadVdir(const Entry &folder,
        const QList<Entry> &files,
        const QDateTime &from,
        const QDateTime &to,
        IcalReader::Budget &budget);
    // Each vdir folder with its item files.
    void collectFolders(const Entry &folder, int depth, QList<std::pair<Entry, QList<Entry>>> &out) const;
    void skip(const QString &path, const SourceFile::Stamp &stamp);
    void reportCut(const QString &what, bool cut);
    void watch(const QStringList &paths);

    QString m_folder;
    CalendarSubscriptions *m_subscriptions = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_quiet = nullptr; // folds a burst of file events into one notice
    QSet<QString> m_userAddresses;
    std::mutex m_mutex; // over the cache and the report marks: loads may run on the worker
    QHash<QByteArray, Parsed> m_cache;
    QSet<QString> m_reportedBroken; // one log line per broken file and stamp
    QSet<QString> m_reportedCut; // one log line per calendar while it stays cut
    Opener m_opener;
    std::unique_ptr<SerialQueue> m_queue;
};
