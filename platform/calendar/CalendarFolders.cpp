/*
 * Builds calendars from loose .ics files, from folders of .ics items and from the stored copies of
 * subscribed feeds. Both load and loadInBackground list the subscriptions first, let collect do
 * the reading, then give the paths it found to watch. The background way runs collect on m_queue
 * and comes back to this object's thread for the rest. collect holds m_mutex throughout, because
 * parsedFile keeps its results in m_cache from one load to the next. Changes on disk, gathered by
 * a short timer, and feeds that land both emit changed, which tells listeners to load again.
 */
#include "platform/calendar/CalendarFolders.h"

#include "Core/base/Log.h"
#include "platform/calendar/CalendarSubscriptions.h"
#include "platform/calendar/IcalReader.h"

#include "Core/base/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Empty until setDefaultOpener fills it. Each object copies it when constructed, so a later change
// reaches only objects made afterwards.
CalendarFolders::Opener &defaultOpener()
{
    static CalendarFolders::Opener opener;
    return opener;
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Norvane/calendars");
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Norvane/calendars");
}

// "Work.ICS" counts; ".Work.ics" does not, so hidden files are left out.
bool isIcsName(const QString &name)
{
    return name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive) && !name.startsWith(u'.');
}

// The four characters are ".ics": "Work.ics" gives "Work", and a name without that ending stays
// whole.
QString withoutExtension(const QString &name)
{
    return isIcsName(name) ? name.chopped(4) : name;
}

using Entry = CalendarFolders::Entry;

// A folder's entries with their names as bytes: a name that is not UTF-8 is still opened
// (QDir would hand back a name with replacement characters, which opens nothing).
QList<Entry> entries(const QByteArray &folder, bool folders)
{
    QList<Entry> found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st {
        };
        // stat follows links, so a linked file or folder counts as what it points to, and a
        // dangling link is passed over.
        if (::stat(path.constData(), &st) != 0)
            continue;
        if (folders ? !S_ISDIR(st.st_mode) : S_ISDIR(st.st_mode))
            continue;
        found.append({path, QFile::decodeName(path)});
    }
    ::closedir(dir);
    // readdir promises no order. Sorting keeps the calendars in a steady order, and with it which
    // files draw on the shared budget first.
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.shown < b.shown; });
    return found;
}

QString fileName(const Entry &entry)
{
    return entry.shown.mid(entry.shown.lastIndexOf(u'/') + 1);
}

QList<Entry> icsFiles(const QByteArray &folder)
{
    QList<Entry> files = entries(folder, false);
    files.removeIf([](const Entry &e) { return !isIcsName(fileName(e)); });
    return files;
}

// lstat looks at the link itself, where the stat in entries would report its target.
bool isLink(const QByteArray &path)
{
    struct stat st {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Only names that read back to the same bytes can be watched by name.
bool isWatchable(const Entry &entry)
{
    return QFile::encodeName(entry.shown) == entry.path;
}

// The current user's mail address marks that participant as oneself (the usual $EMAIL).
QSet<QString> userAddresses()
{
    QSet<QString> addresses;
    const QString email = qEnvironmentVariable("EMAIL").trimmed().toLower();
    if (!email.isEmpty())
        addresses.insert(email);
    return addresses;
}

constexpr auto kWatchDebounce = std::chrono::milliseconds(100);

} // namespace

void CalendarFolders::setDefaultOpener(Opener opener)
{
    defaultOpener() = std::move(opener);
}

CalendarFolders::CalendarFolders(QObject *parent)
    : CalendarFolders(dataFolder(), cacheFolder(), parent)
{
}

CalendarFolders::CalendarFolders(const QString &folder, const QString &cache, QObject *parent)
    : CalendarBackend(parent)
    , m_folder(folder)
    , m_subscriptions(new CalendarSubscriptions(cache, this))
    , m_userAddresses(userAddresses())
    , m_opener(defaultOpener())
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("norvane.calendar")))
{
    // Made before watch is called below, since a path that does not exist cannot be watched.
    QDir().mkpath(m_folder);
    // The folders and the single-file calendars are watched; vdir tools replace items atomically,
    // which their folder reports.
    m_watcher = new QFileSystemWatcher(this);
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kWatchDebounce);
    connect(m_quiet, &QTimer::timeout, this, &CalendarBackend::changed);
    // Starting a running timer restarts it, so a burst of writes gives one changed, 100 ms after
    // the last of them.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_quiet, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_quiet, qOverload<>(&QTimer::start));
    watch({m_folder});
    // Each feed is told as it lands: a slow one holds none of the others back.
    connect(m_subscriptions, &CalendarSubscriptions::feedRefreshed, this, &CalendarBackend::changed);
    // Comes after the connection above, so that no feed can land unheard.
    m_subscriptions->refresh();
}

CalendarFolders::~CalendarFolders()
{
    // A load under way ends first; its answer, queued to this object, goes with it.
    m_queue->shutdown({}, true);
}

// Plain files need no permission, so the answer is yes. It still comes from the event loop, after
// this call has returned, and not at all if the object is destroyed first.
void CalendarFolders::requestAccess(std::function<void(bool)> answer)
{
    QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(true); });
}

void CalendarFolders::openSettings()
{
    if (m_opener)
        m_opener(QUrl::fromLocalFile(m_folder));
}

// Touches only the differences: with A and B watched and A and C wanted, B is removed, C added and
// A left alone. The watcher's own lists are the starting point because it drops a file that was
// deleted or replaced; the next load then adds it again.
void CalendarFolders::watch(const QStringList &paths)
{
    const QStringList watched = m_watcher->directories() + m_watcher->files();
    const QSet<QString> wanted(paths.begin(), paths.end());
    QStringList gone;
    for (const QString &path : watched)
        if (!wanted.contains(path))
            gone.append(path);
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    const QSet<QString> have(watched.begin(), watched.end());
    for (const QString &path : paths)
        if (!have.contains(path))
            added.append(path);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void CalendarFolders::skip(const QString &path, const SourceFile::Stamp &stamp)
{
    // The mark includes time and size, so a broken file is logged once per version rather than at
    // every load, and again if an edit leaves it unreadable.
    const QString mark = path + u'|' + QString::number(stamp.mtimeNs) + u'|' + QString::number(stamp.size);
    if (m_reportedBroken.contains(mark))
        return;
    m_reportedBroken.insert(mark);
    Log::line(Log::Area::norvane, QStringLiteral("calendar file skipped, not readable as iCalendar: ") + path);
}

void CalendarFolders::reportCut(const QString &what, bool cut)
{
    // Forgetting a calendar that is whole again lets a later cut be logged anew.
    if (!cut) {
        m_reportedCut.remove(what);
        return;
    }
    if (m_reportedCut.contains(what))
        return;
    m_reportedCut.insert(what);
    Log::line(Log::Area::norvane,
        QStringLiteral("calendar cut, too many events in the coming days (only the first %1 are kept): ")
                .arg(IcalReader::kMaxOccurrences)
            + what);
}

// The pointer returned leads into m_cache: use it before the next call, which may insert or erase
// and so move the entries. The caller must hold m_mutex. Null means the file is absent or could
// not be read as iCalendar.
const CalendarFolders::Parsed *CalendarFolders::parsedFile(
    const Entry &file, const QDateTime &from, const QDateTime &to, IcalReader::Budget budget)
{
    // The range must match exactly, because the occurrences were worked out for it. As for
    // budgets, an uncut copy with 40 occurrences serves a budget of 100, but is read again for one
    // of 30, which would have cut it.
    auto it = m_cache.find(file.path);
    // A copy read with another budget stands only when that budget did not cut it and this one
    // covers what it used.
    const bool reusable = it != m_cache.end() && it->from == from && it->to == to
        && (it->given == budget
            || (!it->cut && it->occurrences.size() <= budget.occurrences && it->stepsUsed <= budget.steps
                && it->timeUsed <= budget.time));
    // The old stamp is passed only with a reusable copy. Otherwise the contents are needed even if
    // the file has not changed, since the range or budget has.
    SourceFile::Read read
        = SourceFile::readIfChanged(file.path, kMaxFileBytes, reusable ? std::optional(it->stamp) : std::nullopt);
    if (!read.present) {
        if (it != m_cache.end())
            m_cache.erase(it);
        return nullptr;
    }
    // A remembered failure also ends here, so a broken file is not parsed again while its stamp
    // stays the same.
    if (reusable && it->stamp == read.stamp)
        return it->ok ? &*it : nullptr;

    Parsed parsed;
    parsed.stamp = read.stamp;
    parsed.from = from;
    parsed.to = to;
    parsed.given = budget;
    if (read.data)
        if (std::optional<IcalReader::Result> result
            = IcalReader::read(*read.data, from, to, m_userAddresses, budget)) {
            parsed.ok = true;
            parsed.calendarName = std::move(result->calendarName);
            parsed.occurrences = std::move(result->occurrences);
            parsed.cut = result->cut;
            parsed.stepsUsed = result->stepsUsed;
            parsed.timeUsed = result->timeUsed;
            if (result->longLines > 0)
                Log::line(Log::Area::norvane,
                    QStringLiteral("calendar file read without %1 lines longer than 1 MiB: ").arg(result->longLines)
                        + file.shown);
        }
    if (!parsed.ok)
        skip(file.shown, read.stamp);
    // Failures are stored too, replacing any earlier good copy of the file.
    it = m_cache.insert(file.path, std::move(parsed));
    return it->ok ? &*it : nullptr;
}

namespace {

// Stops at zero: taking 15 from a remaining 10 leaves 0, so later limits are never negative.
void spend(IcalReader::Budget &budget, qsizetype occurrences, qsizetype steps, std::chrono::milliseconds time = {})
{
    budget.occurrences = std::max<qsizetype>(0, budget.occurrences - occurrences);
    budget.steps = std::max<qsizetype>(0, budget.steps - steps);
    budget.time = std::max(std::chrono::milliseconds(0), budget.time - time);
}

} // namespace

// A single-file calendar gets a fresh budget, with its occurrences capped by what the whole load
// has left. Only occurrences are charged to the total; steps and time are limited per calendar.
// Returns nothing when the file yields no readable calendar.
std::optional<CalendarBackend::Calendar> CalendarFolders::loadFile(const Entry &file,
    const QString &id,
    const QString &fallbackTitle,
    const QDateTime &from,
    const QDateTime &to,
    IcalReader::Budget &total)
{
    IcalReader::Budget budget;
    budget.occurrences = std::min(budget.occurrences, total.occurrences);
    const Parsed *parsed = parsedFile(file, from, to, budget);
    if (!parsed)
        return std::nullopt;
    spend(total, parsed->occurrences.size(), 0);
    Calendar calendar;
    calendar.info = {id, parsed->calendarName.value_or(fallbackTitle)};
    calendar.occurrences = parsed->occurrences;
    calendar.cut = parsed->cut;
    return calendar;
}

// Merges the items of a folder into one calendar. Unreadable items are passed over, so a folder
// whose items all fail still gives a calendar, an empty one.
std::optional<CalendarBackend::Calendar> CalendarFolders::loadVdir(const Entry &folder,
    const QList<Entry> &files,
    const QDateTime &from,
    const QDateTime &to,
    IcalReader::Budget &total)
{
    Calendar calendar;
    calendar.info.id = folder.shown;
    std::optional<QString> name;
    // The items of one folder share the calendar's budget.
    IcalReader::Budget budget;
    budget.occurrences = std::min(budget.occurrences, total.occurrences);
    for (const Entry &file : files) {
        // Tested before each item, so using up the budget here marks a cut only if an item is left
        // unread. When the last file spends exactly the rest, the loop ends without it.
        if (budget.occurrences <= 0 || budget.steps <= 0 || budget.time <= std::chrono::milliseconds(0)) {
            calendar.cut = true;
            break;
        }
        const Parsed *parsed = parsedFile(file, from, to, budget);
        if (!parsed)
            continue;
        // The first item that carries a calendar name decides, in sorted file order. Failing that
        // comes the displayname file, then the folder's own name.
        if (!name && parsed->calendarName)
            name = parsed->calendarName;
        calendar.occurrences.append(parsed->occurrences);
        // A copy reused from the cache costs no time now, but counts what it cost: the folder's
        // share stays the same from one load to the next.
        spend(budget, parsed->occurrences.size(), parsed->stepsUsed, parsed->timeUsed);
        calendar.cut = calendar.cut || parsed->cut;
    }
    spend(total, calendar.occurrences.size(), 0);
    if (!name) {
        // vdirsyncer keeps a collection's display name beside its items.
        if (std::optional<QByteArray> display = SourceFile::read(folder.path + "/displayname", 4096)) {
            const QString text = QString::fromUtf8(*display).trimmed();
            if (!text.isEmpty())
                name = text;
        }
    }
    calendar.info.title = name.value_or(fileName(folder));
    return calendar;
}

// Folders holding .ics items are calendars; a folder holding only folders (an account of
// vdirsyncer with its collections) is looked into once more.
void CalendarFolders::collectFolders(const Entry &folder, int depth, QList<std::pair<Entry, QList<Entry>>> &out) const
{
    // With account/work/a.ics, "account" has no items of its own, so "work" is found at depth 1,
    // where the search ends. A folder that has items is not searched for further folders. Links
    // are followed at the first level only.
    for (const Entry &sub : entries(folder.path, true)) {
        if (depth > 0 && isLink(sub.path))
            continue;
        QList<Entry> files = icsFiles(sub.path);
        if (!files.isEmpty())
            out.append({sub, std::move(files)});
        else if (depth == 0)
            collectFolders(sub, depth + 1, out);
    }
}

// Called before any work is queued, so the background thread gets plain copies and does not touch
// m_subscriptions.
QList<CalendarFolders::Subscribed> CalendarFolders::subscribed() const
{
    QList<Subscribed> found;
    for (const QUrl &address : m_subscriptions->addresses()) {
        QString fallback = withoutExtension(address.fileName());
        // An address whose path ends in a slash has no file name, and the host serves as the
        // title.
        if (fallback.isEmpty())
            fallback = address.host();
        found.append({address.toString(), m_subscriptions->cachePath(address), fallback, address.host()});
    }
    return found;
}

CalendarFolders::Collected CalendarFolders::collect(
    const QDateTime &from, const QDateTime &to, const QList<Subscribed> &subscribed)
{
    // load and a queued background load may overlap; the lock covers m_cache and the sets of
    // problems already logged.
    const std::lock_guard lock(m_mutex);
    Collected collected;
    QList<Calendar> &calendars = collected.calendars;
    QSet<QByteArray> used;
    QStringList &watched = collected.watched;
    watched.append(m_folder);
    // Spent in the order below: loose files, then folders, then subscriptions. When the total runs
    // short, the later ones are cut.
    IcalReader::Budget total{kMaxOccurrencesInTotal, IcalReader::kMaxSteps};
    const QByteArray root = QFile::encodeName(m_folder);
    for (const Entry &file : icsFiles(root)) {
        // Recorded before loading, so a broken file keeps its cached failure and is not parsed and
        // logged at each load.
        used.insert(file.path);
        if (isWatchable(file))
            watched.append(file.shown);
        if (std::optional<Calendar> calendar
            = loadFile(file, file.shown, withoutExtension(fileName(file)), from, to, total)) {
            reportCut(file.shown, calendar->cut);
            calendars.append(std::move(*calendar));
        }
    }
    QList<std::pair<Entry, QList<Entry>>> folders;
    collectFolders({root, m_folder}, 0, folders);
    // First-level folders are watched even when they hold no items, so the first one to arrive is
    // noticed. Those that are calendars are added again below, hence removeDuplicates.
    for (const Entry &entry : entries(root, true))
        if (isWatchable(entry))
            watched.append(entry.shown);
    for (const auto &[folder, files] : std::as_const(folders)) {
        if (isWatchable(folder))
            watched.append(folder.shown);
        // Includes items the budget may leave unread, so that their cached copies are not dropped.
        for (const Entry &file : files)
            used.insert(file.path);
        if (std::optional<Calendar> calendar = loadVdir(folder, files, from, to, total)) {
            reportCut(folder.shown, calendar->cut);
            calendars.append(std::move(*calendar));
        }
    }
    for (const Subscribed &subscription : subscribed) {
        const Entry file{QFile::encodeName(subscription.path), subscription.path};
        used.insert(file.path);
        if (std::optional<Calendar> calendar
            = loadFile(file, subscription.id, subscription.fallback, from, to, total)) {
            // The address may carry a private token: the log names its host.
            reportCut(QStringLiteral("subscription from ") + subscription.host, calendar->cut);
            calendars.append(std::move(*calendar));
        }
    }
    watched.removeDuplicates();
    // Files gone since the last load leave the cache.
    m_cache.removeIf([&used](const QHash<QByteArray, Parsed>::iterator it) { return !used.contains(it.key()); });
    return collected;
}

// Reads and parses on the calling thread, and waits for a background load that holds the lock.
QList<CalendarBackend::Calendar> CalendarFolders::load(const QDateTime &from, const QDateTime &to)
{
    Collected collected = collect(from, to, subscribed());
    watch(collected.watched);
    return std::move(collected.calendars);
}

// Returns at once; done runs later on this object's thread.
void CalendarFolders::loadInBackground(
    const QDateTime &from, const QDateTime &to, const std::function<void(QList<Calendar>)> &done)
{
    QList<Subscribed> list = subscribed();
    const bool queued = m_queue->post([this, from, to, list = std::move(list), done]() mutable {
        Collected collected = collect(from, to, list);
        // The watcher belongs to this object's thread, so watch must run there and not on the
        // queue. Qt discards the queued call if the object is destroyed first, and done is then
        // not called.
        QMetaObject::invokeMethod(
            this,
            [this, collected = std::move(collected), done = std::move(done)]() mutable {
                watch(collected.watched);
                done(std::move(collected.calendars));
            },
            Qt::QueuedConnection);
    });
    (void)queued; // refused only while this object goes away
}
