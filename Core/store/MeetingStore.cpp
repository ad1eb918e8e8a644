#include "Core/store/MeetingStore.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryLock.h"
#include "Core/store/MetaFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <numeric>
#include <vector>

namespace {

QString defaultTemplateID()
{
    return SettingsKeys::text(SettingsKeys::noteTemplate);
}

SummaryDetail defaultDetail()
{
    return SummaryDetails::stored();
}

QDateTime dateFromUnixSeconds(double seconds)
{
    // Beyond what a date can hold, the value is clamped rather than left to overflow.
    constexpr double limit = 1e14;
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, -limit, limit) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clamped * 1000.0)), QTimeZone::utc());
}

bool isStoreEntry(QStringView name)
{
    return name.startsWith(u'_') || name.startsWith(u'.');
}

// The first "# " heading of a folder's "notes.md".
std::optional<QString> headingTitle(const QString &folder)
{
    if (const std::optional<QString> notes = FileIO::textOrNone(folder + QStringLiteral("/notes.md"))) {
        for (const QStringView line : QStringView(*notes).split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = TextKit::trimSpacesAndTabs(line.toString());
            if (trimmed.startsWith(u"# "))
                return trimmed.mid(2);
        }
    }
    return std::nullopt;
}

// A symbolic link is not a meeting folder: the library never reaches outside its root.
bool isMeetingEntry(const QString &name, const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink() && !isStoreEntry(name);
}

// Everything of a meeting folder but a fallback title, which needs the shared date
// formatter: safe on any thread. `title` stays empty when the fallback applies.
Meeting readMeetingFolder(const QString &location, const QString &name)
{
    Meeting meeting;
    meeting.id = name;
    meeting.folder = location;
    meeting.date = Dates::parseFolderID(name).value_or(MeetingStore::distantPast());

    // One pass over the keys: lookups by name would scan the object once per key.
    const QJsonObject meta = MetaFile::read(location);
    std::optional<QString> title;
    for (auto it = meta.constBegin(); it != meta.constEnd(); ++it) {
        const QJsonValue value = it.value();
        const QString key = it.key();
        if (value.isString()) {
            std::optional<QString> *field = nullptr;
            if (key == u"title")
                field = &title;
            else if (key == u"folder")
                field = &meeting.folderName;
            else if (key == u"publishedId")
                field = &meeting.publishedId;
            else if (key == u"publishedURL")
                field = &meeting.publishedURL;
            else if (key == u"publishedKey")
                field = &meeting.publishedKey;
            else if (key == u"eventId")
                field = &meeting.eventId;
            else if (key == u"meetingURL")
                field = &meeting.meetingURL;
            if (field)
                *field = value.toString();
        } else if (value.isDouble()) {
            if (key == u"dateOverride")
                meeting.date = dateFromUnixSeconds(value.toDouble());
            else if (key == u"duration")
                meeting.duration = value.toDouble();
        } else if (value.isBool() && key == u"debrief") {
            meeting.isDebrief = value.toBool();
        }
    }
    if (title && !title->isEmpty())
        meeting.title = *title;
    else if (std::optional<QString> heading = headingTitle(location))
        meeting.title = std::move(*heading);
    return meeting;
}

// Newest first; equal dates keep their order. Qt compares two local times of different
// daylight-saving status by converting both to UTC, a time-zone lookup each, at every
// comparison: such pairs compare instants converted once per meeting instead. Every other
// pair is compared as before, so the order is the same.
void sortNewestFirst(QList<Meeting> &meetings)
{
    const QList<Meeting> &read = meetings;
    std::vector<std::optional<qint64>> instants(read.size());
    const auto instant = [&](qsizetype i) {
        if (!instants[i])
            instants[i] = read[i].date.toMSecsSinceEpoch();
        return *instants[i];
    };
    std::vector<qsizetype> order(read.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDateTime &x = read[a].date;
        const QDateTime &y = read[b].date;
        const bool sameOffset = x.timeSpec() == y.timeSpec()
            && (x.timeSpec() != Qt::LocalTime || x.isDaylightTime() == y.isDaylightTime());
        return sameOffset ? x > y : instant(a) > instant(b);
    });
    QList<Meeting> sorted;
    sorted.reserve(meetings.size());
    for (const qsizetype i : order)
        sorted.append(std::move(meetings[i]));
    meetings = std::move(sorted);
}

// A name that is not UTF-8 has no path the library could use (the listing leaves it out):
// such a folder is skipped, with one line per name and process.
void logNamesNotUtf8(const QString &directory)
{
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir)
        return;
    static QMutex mutex;
    static QSet<QByteArray> logged;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (FileIO::decodeUtf8(name))
            continue;
        const QByteArray path = QFile::encodeName(directory) + '/' + name;
        const QMutexLocker locker(&mutex);
        if (logged.contains(path))
            continue;
        logged.insert(path);
        Log::line(Log::Area::norvane,
            QStringLiteral("cartella con un nome non UTF-8 ignorata: %1").arg(QString::fromUtf8(path)));
    }
    ::closedir(dir);
}

void fillFallbackTitle(Meeting &meeting)
{
    if (meeting.title.isNull())
        meeting.title = QStringLiteral("Riunione del ") + MeetingStore::dateFormatter(meeting.date);
}

std::optional<Meeting> meetingFromEntry(const QString &location, const QString &name, const QFileInfo &info)
{
    if (!isMeetingEntry(name, info))
        return std::nullopt;
    Meeting meeting = readMeetingFolder(location, name);
    fillFallbackTitle(meeting);
    return meeting;
}

std::optional<QString> nonEmptyText(const QString &meetingDir, const QString &key)
{
    std::optional<QString> text = Json::string(MetaFile::read(meetingDir), key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

MeetingStore::MeetingStore(QObject *parent)
    : QObject(parent)
    , m_folders(foldersAtLaunch())
    , m_folderColors(folderColorsAtLaunch())
    , m_templateID(defaultTemplateID)
    , m_detail(defaultDetail)
    , m_clock([] { return ::Clock::shared().now().toLocalTime(); })
    , m_searchAny(indexSearchAny())
{
    LibraryLock::setRoot(Storage::recordingsDirectory());
    LibraryLock::install();
}

MeetingStore::~MeetingStore() = default;

MeetingStore &MeetingStore::shared()
{
    static MeetingStore *store = new MeetingStore; // kept until the process ends
    return *store;
}

void MeetingStore::setServices(StoreServices services)
{
    m_services = std::move(services);
}

void MeetingStore::setDefaultTemplateIDProvider(TemplateIDProvider provider)
{
    m_templateID = provider ? std::move(provider) : TemplateIDProvider(defaultTemplateID);
}

void MeetingStore::setDefaultDetailProvider(DetailProvider provider)
{
    m_detail = provider ? std::move(provider) : DetailProvider(defaultDetail);
}

void MeetingStore::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return ::Clock::shared().now().toLocalTime(); });
}

template <typename T, typename Signal> void MeetingStore::publish(T &field, T value, Signal changed)
{
    if (field == value)
        return;
    Q_EMIT objectWillChange();
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

void MeetingStore::setMeetings(QList<Meeting> meetings)
{
    publish(m_meetings, std::move(meetings), &MeetingStore::meetingsChanged);
}

MeetingStore::StringMap MeetingStore::folderColorsAtLaunch()
{
    const std::optional<QVariantMap> stored = Defaults::shared().dictionary(SettingsKeys::folderColors.name());
    if (!stored)
        return {};
    StringMap colors;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        colors.insert(it.key(), it.value().toString());
    }
    return colors;
}

// ---- Library loading

void MeetingStore::reload()
{
    const QString root = Storage::recordingsDirectory();
    LibraryLock::setRoot(root);
    if (!Storage::libraryAvailable()) {
        // A custom root on a drive that is not there: shown as unavailable, nothing written.
        if (!m_unavailableNoticeShown) {
            m_unavailableNoticeShown = true;
            Log::line(Log::Area::norvane, QStringLiteral("cartella delle registrazioni non disponibile: %1").arg(root));
            LocalNotice::show(tr("Norvane · Archivio non disponibile"),
                tr("La cartella delle registrazioni «%1» non è raggiungibile (disco non collegato?). Nulla viene "
                   "salvato finché non torna disponibile.")
                    .arg(root));
        }
        setMeetings({});
        reloadActions();
        Q_EMIT meetingsReloaded();
        return;
    }
    m_unavailableNoticeShown = false;
    finishInterruptedRename();
    QList<Meeting> found = list(root);
    sortNewestFirst(found);
    setMeetings(std::move(found));

    loadPeopleAliases();
    adoptFoldersFromMeetings();
    retryPendingUnpublish();
    syncIndex();
    reloadActions();
    Q_EMIT meetingsReloaded();
}

QList<Meeting> MeetingStore::list(const QString &directory)
{
    QList<std::pair<QString, QString>> entries; // location, name
    logNamesNotUtf8(directory);
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString location = it.next();
        if (isMeetingEntry(it.fileName(), it.fileInfo()))
            entries.append({location, it.fileName()});
    }
    // The folders are read side by side; the listing order is kept.
    QList<Meeting> meetings = QtConcurrent::blockingMapped(entries,
        [](const std::pair<QString, QString> &entry) { return readMeetingFolder(entry.first, entry.second); });
    for (Meeting &meeting : meetings)
        fillFallbackTitle(meeting);
    return meetings;
}

std::optional<Meeting> MeetingStore::meeting(const QString &location)
{
    // Cleaned first: "…/2025-03-04_10-00-00/" names its folder, "…/_Cestino/" is a store entry.
    const QString cleaned = QDir::cleanPath(location);
    const QFileInfo info(cleaned);
    return meetingFromEntry(cleaned, info.fileName(), info);
}

QString MeetingStore::title(const QString &folder, const QDateTime &date)
{
    if (std::optional<QString> heading = headingTitle(folder))
        return std::move(*heading);
    return QStringLiteral("Riunione del ") + dateFormatter(date);
}

std::optional<QString> MeetingStore::folderName(const QString &meetingDir)
{
    return nonEmptyText(meetingDir, QStringLiteral("folder"));
}

std::optional<QString> MeetingStore::title(const QString &meetingDir)
{
    return nonEmptyText(meetingDir, QStringLiteral("title"));
}

QString MeetingStore::folderID(const QDateTime &date)
{
    return Dates::folderID(date);
}

QString MeetingStore::dateFormatter(const QDateTime &date)
{
    return DateText::formatStyle(date, DateText::Style::medium, DateText::Style::short_);
}

QDateTime MeetingStore::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}
