#include "platform/calendar/CalendarFolders.h"

#include "Core/base/Log.h"
#include "Core/files/FolderWatcher.h"
#include "platform/calendar/CalendarSubscriptions.h"
#include "platform/calendar/IcalReader.h"

#include <QDir>
#include <QFileInfo>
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
    m_watcher = std::make_unique<FolderWatcher>(kWatchDebounce, [this] { Q_EMIT changed(); });
    m_watcher->start(m_folder);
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

void CalendarFolders::skip(const QString &path)
{
    const std::optional<SourceFile::Stamp> st = SourceFile::stamp(path);
    const QString mark = path + u'|' + QString::number(st ? st->mtimeNs : 0);
    if (m_reportedBroken.contains(mark))
        return;
    m_reportedBroken.insert(mark);
    Log::line(Log::Area::norvane, QStringLiteral("calendar file skipped, not readable as iCalendar: ") + path);
}

const CalendarFolders::Parsed *CalendarFolders::parsedFile(
    const QString &path, const QDateTime &from, const QDateTime &to)
{
    const std::optional<SourceFile::Stamp> st = SourceFile::stamp(path);
    if (!st) {
        m_cache.remove(path);
        return nullptr;
    }
    auto it = m_cache.find(path);
    if (it != m_cache.end() && it->stamp == *st && it->from == from && it->to == to)
        return it->ok ? &*it : nullptr;

    Parsed parsed;
    parsed.stamp = *st;
    parsed.from = from;
    parsed.to = to;
    if (const std::optional<QByteArray> data = SourceFile::read(path, kMaxFileBytes))
        if (std::optional<IcalReader::Result> result = IcalReader::read(*data, from, to, m_userAddresses)) {
            parsed.ok = true;
            parsed.calendarName = std::move(result->calendarName);
            parsed.occurrences = std::move(result->occurrences);
        }
    if (!parsed.ok)
        skip(path);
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
    const QString &path, const QDateTime &from, const QDateTime &to)
{
    Calendar calendar;
    calendar.info.id = path;
    std::optional<QString> name;
    for (const QString &file : icsFiles(path)) {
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
void CalendarFolders::collectFolders(const QString &path, int depth, QStringList &out) const
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() && depth > 0)
            continue;
        const QString sub = entry.absoluteFilePath();
        if (!icsFiles(sub).isEmpty())
            out.append(sub);
        else if (depth == 0)
            collectFolders(sub, depth + 1, out);
    }
}

QList<CalendarBackend::Calendar> CalendarFolders::load(const QDateTime &from, const QDateTime &to)
{
    QList<Calendar> calendars;
    QSet<QString> used;
    for (const QString &name : icsFiles(m_folder)) {
        const QString path = m_folder + u'/' + name;
        used.insert(path);
        if (std::optional<Calendar> calendar = loadFile(path, path, withoutExtension(name), from, to))
            calendars.append(std::move(*calendar));
    }
    QStringList folders;
    collectFolders(m_folder, 0, folders);
    for (const QString &folder : std::as_const(folders)) {
        for (const QString &name : icsFiles(folder))
            used.insert(folder + u'/' + name);
        if (std::optional<Calendar> calendar = loadVdir(folder, from, to))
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
    // Files gone since the last load leave the cache.
    m_cache.removeIf([&used](const QHash<QString, Parsed>::iterator it) { return !used.contains(it.key()); });
    return calendars;
}
