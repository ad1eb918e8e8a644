/*
 * Copies a note file's present text into a history folder of its own and lists those copies later.
 * A copy's file name carries its metadata, the second it was taken and the reason, so there is no
 * index to keep in step. Taking a snapshot first lists the existing versions to decide whether a
 * new one is worth storing, then writes it and prunes the oldest. Writing and listing both reach
 * the folder through the same check of names and real folders.
 */
#include "Core/files/NoteHistory.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/PathComponent.h"
#include "Core/base/RawEnum.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace NoteHistory {

namespace {

constexpr int maxVersions = 20;
// Five minutes: an edit this soon after a stored edit makes no version of its own.
constexpr qint64 foldWindowMs = 300 * 1000;

QDateTime now()
{
    return Clock::shared().now();
}

// The folder of one note file's versions below the data folder, or none when either name could
// leave it.
std::optional<QString> historyRelative(const QString &meetingID, const QString &file)
{
    if (!PathComponent::isValid(meetingID) || !PathComponent::isValid(file))
        return std::nullopt;
    return QStringLiteral("History/") + meetingID + QLatin1Char('/') + file;
}

// The folder as a path, when every component of it below the data folder is a real folder (made
// when `create`): a linked one would take the snapshot and the pruning into someone else's folder.
std::optional<QString> historyFolder(const QString &meetingID, const QString &file, bool create)
{
    const std::optional<QString> relative = historyRelative(meetingID, file);
    if (!relative)
        return std::nullopt;
    const QString base = Storage::appSupportDirectory();
    const QString folder = base + QLatin1Char('/') + *relative;
    if (FileIO::realFolderUnder(base, *relative, create))
        return folder;
    // A folder that does not exist is normal when listing, so only one that is there but fails the
    // check is logged.
    if (FileIO::exists(folder))
        Log::line(Log::Area::norvane, QStringLiteral("cartella della cronologia non reale, ignorata: %1").arg(folder));
    return std::nullopt;
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included so that pruning also counts and removes those.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A plain decimal number: digits with an optional point, sign and exponent.
std::optional<double> decimal(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void prune(const QString &folder, const QString &relative)
{
    QStringList names = entries(folder);
    if (names.size() <= maxVersions)
        return;
    // Names begin with the second count, so descending text order is newest first while the counts
    // have equally many digits. With 23 entries, indexes 20 to 22 go, the three oldest.
    std::sort(names.begin(), names.end(), std::greater<>());
    for (qsizetype i = maxVersions; i < names.size(); ++i)
        (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), relative + QLatin1Char('/') + names.at(i));
}

} // namespace

namespace {

// These texts are part of stored file names: after a change, older versions would be listed as
// edits. None may contain "__", which versions() splits on.
constexpr auto s_reasons = rawEnum<Reason>({
    {Reason::edit, u"modifica"},
    {Reason::ai, u"rigenerazione AI"},
    {Reason::sync, u"arrivata da un altro computer"},
});

} // namespace

QString rawValue(Reason reason)
{
    return s_reasons.raw(reason);
}

std::optional<Reason> reasonFromRaw(const QString &raw)
{
    // The name earlier builds gave versions that arrived by sync, still in stored file names.
    if (raw == u"arrivata da un altro Mac")
        return Reason::sync;
    return s_reasons.fromRaw(raw);
}

// Translated for display, so it can differ by language and must not go into file names; rawValue()
// serves those.
QString label(Reason reason)
{
    switch (reason) {
    case Reason::edit:
        return QCoreApplication::translate("NoteHistory", "Modifica");
    case Reason::ai:
        return QCoreApplication::translate("NoteHistory", "Rigenerata dall'AI");
    case Reason::sync:
        return QCoreApplication::translate("NoteHistory", "Arrivata da un altro computer");
    }
    return {};
}

void snapshotBeforeWriting(const QString &url, const QString &meetingID, Reason reason, bool force)
{
    const QString file = QFileInfo(url).fileName();
    const std::optional<QString> relative = historyRelative(meetingID, file);
    if (!relative)
        return;

    const std::optional<QString> present = FileIO::textOrNone(url);
    if (!present || TextKit::isBlank(*present))
        return;

    const QList<Version> existing = versions(meetingID, file);
    if (!existing.isEmpty()) {
        const Version &newest = existing.first();
        const QString newestText = FileIO::textOrNone(newest.url).value_or(QString());
        // Compared in NFC, so a mere difference in how accents are composed is no change. A newest
        // version that gives no text compares as empty and does not stop the snapshot. The test
        // stands before `force`, so a forced call stores no duplicate of the newest version
        // either.
        if (TextKit::nfc(newestText) == TextKit::nfc(*present))
            return;
    }

    const QDateTime time = now();
    // Only an edit following an edit is folded. After one stored at 10:00:00, an edit at 10:04:59
    // is dropped and one at 10:05:00 is stored. Dropped edits do not move the window, so steady
    // editing still leaves a version about every five minutes.
    const bool store = force || reason != Reason::edit || existing.isEmpty() || existing.first().reason != Reason::edit
        || existing.first().date.msecsTo(time) >= foldWindowMs;
    if (!store)
        return;

    // Created only once a version is due, so calls that store nothing leave no empty folder
    // behind.
    const std::optional<QString> folder = historyFolder(meetingID, file, true);
    if (!folder)
        return;
    const qint64 seconds = time.toMSecsSinceEpoch() / 1000;
    // An edit at second 1700000000 becomes "1700000000__modifica.md"; versions() relies on exactly
    // this form.
    const QString name = QString::number(seconds) + QStringLiteral("__") + rawValue(reason) + QStringLiteral(".md");
    (void)FileIO::writeText(*folder + QLatin1Char('/') + name, *present);
    // After the write, so that the new version counts towards the limit.
    prune(*folder, *relative);
}

QList<Version> versions(const QString &meetingID, const QString &file)
{
    const std::optional<QString> folder = historyFolder(meetingID, file, false);
    if (!folder)
        return {};

    QList<Version> result;
    for (const QString &name : entries(*folder)) {
        // Cuts at the last point only, so a fractional time survives: "1.5__modifica.md" gives
        // "1.5" and "modifica".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot >= 0 ? name.left(dot) : name;
        const QStringList parts = stem.split(QStringLiteral("__"));
        if (parts.size() != 2)
            continue;
        const std::optional<double> seconds = decimal(parts.at(0));
        if (!seconds)
            continue;
        Version version;
        version.url = *folder + QLatin1Char('/') + name;
        // Absurd times are held to a range QDateTime can carry.
        const double ms = std::clamp(*seconds * 1000, -8.64e15, 8.64e15);
        version.date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC);
        // An unknown reason is listed as an edit rather than hiding the version.
        version.reason = reasonFromRaw(parts.at(1)).value_or(Reason::edit);
        result.append(std::move(version));
    }
    // Versions of the same instant keep the name order of the folder listing.
    std::stable_sort(result.begin(), result.end(), [](const Version &a, const Version &b) { return a.date > b.date; });
    return result;
}

// Hashes the same three fields that operator== compares, so equal versions get equal hashes.
size_t qHash(const Version &version, size_t seed) noexcept
{
    return qHashMulti(seed, version.url, version.date, rawValue(version.reason));
}

} // namespace NoteHistory
