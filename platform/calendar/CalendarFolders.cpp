#include "platform/calendar/CalendarFolders.h"

#include "Core/base/Log.h"
#include "platform/calendar/CalendarSubscriptions.h"
#include "platform/calendar/IcalReader.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>

namespace {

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

bool isIcsName(const QString &name)
{
    return name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive) && !name.startsWith(u'.');
}

QString withoutExtension(const QString &name)
{
    return isIcsName(name) ? name.chopped(4) : name;
}

QStringList icsFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &name) { return !isIcsName(name); });
    return names;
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
{
    QDir().mkpath(m_folder);
    // The folders and the single-file calendars are watched; vdir tools replace items atomically,
    // which their folder reports.
    m_watcher = new QFileSystemWatcher(this);
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kWatchDebounce);
    connect(m_quiet, &QTimer::timeout, this, &CalendarBackend::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_quiet, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_quiet, qOverload<>(&QTimer::start));
    watch({m_folder});
    connect(m_subscriptions, &CalendarSubscriptions::refreshed, this, &CalendarBackend::changed);
    m_subscriptions->refresh();
}

CalendarFolders::~CalendarFolders() = default;

void CalendarFolders::requestAccess(std::function<void(bool)> answer)
{
    QTimer::singleShot(0, this, [answer = std::move(answer)] { answer(true); });
}

void CalendarFolders::openSettings()
{
    if (m_opener)
        m_opener(QUrl::fromLocalFile(m_folder));
}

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
    const QString mark = path + u'|' + QString::number(stamp.mtimeNs) + u'|' + QString::number(stamp.size);
    if (m_reportedBroken.contains(mark))
        return;
    m_reportedBroken.insert(mark);
    Log::line(Log::Area::norvane, QStringLiteral("calendar file skipped, not readable as iCalendar: ") + path);
}

const CalendarFolders::Parsed *CalendarFolders::parsedFile(
    const QString &path, const QDateTime &from, const QDateTime &to)
{
    auto it = m_cache.find(path);
    const bool sameWindow = it != m_cache.end() && it->from == from && it->to == to;
    SourceFile::Read read
        = SourceFile::readIfChanged(path, kMaxFileBytes, sameWindow ? std::optional(it->stamp) : std::nullopt);
    if (!read.present) {
        if (it != m_cache.end())
            m_cache.erase(it);
        return nullptr;
    }
    if (sameWindow && it->stamp == read.stamp)
        return it->ok ? &*it : nullptr;

    Parsed parsed;
    parsed.stamp = read.stamp;
    parsed.from = from;
    parsed.to = to;
    if (read.data)
        if (std::optional<IcalReader::Result> result = IcalReader::read(*read.data, from, to, m_userAddresses)) {
            parsed.ok = true;
            parsed.calendarName = std::move(result->calendarName);
            parsed.occurrences = std::move(result->occurrences);
        }
    if (!parsed.ok)
        skip(path, read.stamp);
    it = m_cache.insert(path, std::move(parsed));
    return it->ok ? &*it : nullptr;
}

std::optional<CalendarBackend::Calendar> CalendarFolders::loadFile(
    const QString &path, const QString &id, const QString &fallbackTitle, const QDateTime &from, const QDateTime &to)
{
    const Parsed *parsed = parsedFile(path, from, to);
    if (!parsed)
        return std::nullopt;
    Calendar calendar;
    calendar.info = {id, parsed->calendarName.value_or(fallbackTitle)};
    calendar.occurrences = parsed->occurrences;
    return calendar;
}

std::optional<CalendarBackend::Calendar> CalendarFolders::loadVdir(
    const QString &path, const QStringList &files, const QDateTime &from, const QDateTime &to)
{
    Calendar calendar;
    calendar.info.id = path;
    std::optional<QString> name;
    for (const QString &file : files) {
        const Parsed *parsed = parsedFile(path + u'/' + file, from, to);
        if (!parsed)
            continue;
        if (!name && parsed->calendarName)
            name = parsed->calendarName;
        calendar.occurrences.append(parsed->occurrences);
    }
    if (!name) {
        // vdirsyncer keeps a collection's display name beside its items.
        if (std::optional<QByteArray> display = SourceFile::read(path + QStringLiteral("/displayname"), 4096)) {
            const QString text = QString::fromUtf8(*display).trimmed();
            if (!text.isEmpty())
                name = text;
        }
    }
    calendar.info.title = name.value_or(QFileInfo(path).fileName());
    return calendar;
}

// Folders holding .ics items are calendars; a folder holding only folders (an account of
// vdirsyncer with its collections) is looked into once more.
void CalendarFolders::collectFolders(const QString &path, int depth, QList<std::pair<QString, QStringList>> &out) const
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() && depth > 0)
            continue;
        const QString sub = entry.absoluteFilePath();
        QStringList files = icsFiles(sub);
        if (!files.isEmpty())
            out.append({sub, std::move(files)});
        else if (depth == 0)
            collectFolders(sub, depth + 1, out);
    }
}

QList<CalendarBackend::Calendar> CalendarFolders::load(const QDateTime &from, const QDateTime &to)
{
    QList<Calendar> calendars;
    QSet<QString> used;
    QStringList watched{m_folder};
    for (const QString &name : icsFiles(m_folder)) {
        const QString path = m_folder + u'/' + name;
        used.insert(path);
        watched.append(path);
        if (std::optional<Calendar> calendar = loadFile(path, path, withoutExtension(name), from, to))
            calendars.append(std::move(*calendar));
    }
    QList<std::pair<QString, QStringList>> folders;
    collectFolders(m_folder, 0, folders);
    for (const QFileInfo &entry : QDir(m_folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        watched.append(entry.absoluteFilePath());
    for (const auto &[folder, files] : std::as_const(folders)) {
        watched.append(folder);
        for (const QString &name : files)
            used.insert(folder + u'/' + name);
        if (std::optional<Calendar> calendar = loadVdir(folder, files, from, to))
            calendars.append(std::move(*calendar));
    }
    for (const QUrl &address : m_subscriptions->addresses()) {
        const QString path = m_subscriptions->cachePath(address);
        used.insert(path);
        QString fallback = withoutExtension(address.fileName());
        if (fallback.isEmpty())
            fallback = address.host();
        if (std::optional<Calendar> calendar = loadFile(path, address.toString(), fallback, from, to))
            calendars.append(std::move(*calendar));
    }
    watched.removeDuplicates();
    watch(watched);
    // Files gone since the last load leave the cache.
    m_cache.removeIf([&used](const QHash<QString, Parsed>::iterator it) { return !used.contains(it.key()); });
    return calendars;
}
