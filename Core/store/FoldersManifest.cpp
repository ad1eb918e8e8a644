/*
 * Loads and saves the project list kept as JSON in the recordings directory: names, colours, ids
 * and dated tombstones. Loading is forgiving, so a missing or unreadable file comes back as an
 * empty manifest, and a separate damage check tells those cases apart. Saving fills in absent ids,
 * skips the write when the bytes are unchanged and refuses to replace a damaged file. A caller
 * that wants to save over damage must therefore first have the file set aside, which renames it
 * and hands back whatever could be salvaged. Nothing is cached: each call goes to the file again.
 */
#include "Core/store/FoldersManifest.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"
#include "Core/store/ProjectNames.h"
#include "platform/crypto/Crypto.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QTimeZone>
#include <QVariantMap>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>

namespace {

const QString s_folders = QStringLiteral("folders");
const QString s_tombstones = QStringLiteral("tombstones");
const QString s_colors = QStringLiteral("colors");
const QString s_colorTombstones = QStringLiteral("colorTombstones");
const QString s_ids = QStringLiteral("ids");

// All or nothing: one element that is not a string voids the list, so ["A", 3] gives nullopt
// rather than ["A"]. Callers turn that into an empty list.
std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(TextKit::nfc(element.toString()));
    }
    return out;
}

// An empty map stands for a wrong type as well as for no entries, and one value that is not a
// string empties the whole result. Only the keys are normalized; if two become equal, the later
// one replaces the earlier.
QMap<QString, QString> stringMap(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    QMap<QString, QString> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        out.insert(TextKit::nfc(it.key()), it.value().toString());
    }
    return out;
}

QDateTime dateFromSeconds(double seconds)
{
    // Keeps the conversion within qint64: 1e14 seconds are 1e17 milliseconds, below the limit of
    // about 9.2e18. A value that is not finite becomes 0, the start of 1970, because clamp would
    // let a NaN through to llround.
    constexpr double limit = 1e14;
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, -limit, limit) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clamped * 1000.0)), QTimeZone::utc());
}

// Milliseconds survive as the fraction: 1700000000250 ms is written as 1700000000.25, and
// dateFromSeconds rounds it back to the same instant.
double secondsFromDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QMap<QString, QDateTime> dateMap(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    QMap<QString, QDateTime> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble())
            return {};
        out.insert(TextKit::nfc(it.key()), dateFromSeconds(it.value().toDouble()));
    }
    return out;
}

QVariantMap variantDates(const QMap<QString, QDateTime> &dates)
{
    QVariantMap out;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        out.insert(it.key(), QVariant(secondsFromDate(it.value())));
    return out;
}

QVariantMap variantStrings(const QMap<QString, QString> &texts)
{
    QVariantMap out;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

bool FoldersManifest::isLive(const QDateTime &tombstone, const QDateTime &now)
{
    // The comparison is strict, so a tombstone exactly one lifetime old has expired. One dated in
    // the future, as from a clock running ahead, counts as live.
    return tombstone > now.addSecs(-tombstoneLifetimeSeconds);
}

QString FoldersManifest::path()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_folders.json");
}

FoldersManifest FoldersManifest::read()
{
    // The failure is not reported: callers cannot tell an empty manifest from one that could not
    // be read, and have to ask isDamaged() for that.
    const FileIO::DataRead file = FileIO::readData(path(), FileIO::jsonLimit);
    if (!file.ok())
        return {};
    return parse(file.data);
}

bool FoldersManifest::isDamaged()
{
    const FileIO::DataRead file = FileIO::readData(path(), FileIO::jsonLimit);
    if (file.status == FileIO::ReadStatus::missing)
        return false;
    // Any failure other than a missing file counts as damage, since the file may still hold
    // projects that a write would destroy.
    if (!file.ok())
        return true;
    if (Json::parseObject(file.data) || Json::parseArray(file.data))
        return false;
    // An empty file, or one of white space alone, holds nothing to lose and is not damaged; all_of
    // is true for no bytes at all.
    return !std::all_of(file.data.cbegin(), file.data.cend(), [](char c) { return QChar::isSpace(uchar(c)); });
}

std::optional<FoldersManifest> FoldersManifest::setAsideIfDamaged()
{
    if (!isDamaged())
        return std::nullopt;
    // Read before the rename, because afterwards path() no longer leads to these bytes.
    const FileIO::DataRead damaged = FileIO::readData(path(), FileIO::jsonLimit);
    const QString file = path();
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; FileIO::exists(aside); ++n)
        aside = file + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // RENAME_NOREPLACE makes the move fail if the chosen name was taken after the loop looked, so
    // an earlier copy set aside is never overwritten. On failure the caller gets nullopt, the same
    // answer as for a healthy file, and write() goes on refusing.
    if (!FileIO::mayWrite(file) || !FileIO::mayWrite(aside)
        || ::renameat2(AT_FDCWD,
               QFile::encodeName(file).constData(),
               AT_FDCWD,
               QFile::encodeName(aside).constData(),
               RENAME_NOREPLACE)
            != 0) {
        Log::line(Log::Area::sync, QStringLiteral("_folders.json illeggibile e non spostabile: non viene riscritto"));
        return std::nullopt;
    }
    Log::line(Log::Area::sync, QStringLiteral("_folders.json illeggibile: messo da parte come %1").arg(aside));
    FoldersManifest kept = damaged.ok() ? salvage(damaged.data) : FoldersManifest{};
    LocalNotice::show(QCoreApplication::translate("FoldersManifest", "Norvane · Elenco dei progetti danneggiato"),
        QCoreApplication::translate("FoldersManifest",
            "Il file dei progetti era danneggiato: l'ho messo da parte come «%1» e ho tenuto quello che si "
            "poteva ancora leggere. Controlla l'elenco dei progetti e i loro colori.")
            .arg(QFileInfo(aside).fileName()));
    // Only returned, not saved: until the caller writes it, there is no file at path().
    return kept;
}

namespace {

// The end of the JSON value that starts at `from` (an array or object, strings respected), or
// -1 when the bytes end first.
qsizetype valueEnd(const QByteArray &bytes, qsizetype from)
{
    // Both kinds of bracket share one depth count, so a mismatched pair passes here and is left
    // for the parser to reject. For {"a":"}"} the brace inside the string is ignored and the
    // result is 9, one past the last byte.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            // Skips the escaped byte too, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && --depth == 0)
            return i + 1;
    }
    return -1;
}

// The value of `"key":` at the top level, when it is an array or object that parses whole.
QJsonValue salvaged(const QByteArray &bytes, const QString &key)
{
    const QByteArray quoted = '"' + key.toUtf8() + '"';
    // The same text can also be a project's name inside a list. There no colon and opening bracket
    // follow it, so the search moves on to the next occurrence.
    for (qsizetype at = bytes.indexOf(quoted); at >= 0; at = bytes.indexOf(quoted, at + 1)) {
        qsizetype i = at + quoted.size();
        while (i < bytes.size() && QChar::isSpace(uchar(bytes.at(i))))
            ++i;
        if (i >= bytes.size() || bytes.at(i) != ':')
            continue;
        ++i;
        while (i < bytes.size() && QChar::isSpace(uchar(bytes.at(i))))
            ++i;
        if (i >= bytes.size() || (bytes.at(i) != '[' && bytes.at(i) != '{'))
            continue;
        const qsizetype end = valueEnd(bytes, i);
        if (end < 0)
            continue;
        // Wrapped so that an array can go through parseObject as well: [1] becomes {"v":[1]}.
        const QByteArray wrapped = "{\"v\":" + bytes.mid(i, end - i) + '}';
        if (const std::optional<QJsonObject> object = Json::parseObject(wrapped))
            return object->value(QStringLiteral("v"));
    }
    return {};
}

} // namespace

FoldersManifest FoldersManifest::salvage(const QByteArray &bytes)
{
    FoldersManifest manifest = parse(bytes);
    if (Json::parseObject(bytes) || Json::parseArray(bytes))
        return manifest;
    // Each key is recovered on its own. In a file cut off inside "ids", that value never closes
    // and stays empty, while a complete "folders" is still kept.
    manifest.folders = stringArray(salvaged(bytes, s_folders)).value_or(QStringList());
    manifest.tombstones = dateMap(salvaged(bytes, s_tombstones));
    manifest.colors = stringMap(salvaged(bytes, s_colors));
    manifest.colorTombstones = dateMap(salvaged(bytes, s_colorTombstones));
    manifest.ids = stringMap(salvaged(bytes, s_ids));
    return manifest;
}

FoldersManifest FoldersManifest::parse(const QByteArray &bytes)
{
    FoldersManifest manifest;
    if (const std::optional<QJsonObject> object = Json::parseObject(bytes)) {
        manifest.folders = stringArray(object->value(s_folders)).value_or(QStringList());
        manifest.tombstones = dateMap(object->value(s_tombstones));
        manifest.colors = stringMap(object->value(s_colors));
        manifest.colorTombstones = dateMap(object->value(s_colorTombstones));
        manifest.ids = stringMap(object->value(s_ids));
        return manifest;
    }
    // A bare array of names is accepted too; everything but the folder list then stays empty.
    if (const std::optional<QJsonArray> array = Json::parseArray(bytes))
        manifest.folders = stringArray(QJsonValue(*array)).value_or(QStringList());
    return manifest;
}

QByteArray FoldersManifest::bytes(const FoldersManifest &manifest)
{
    QVariantMap object;
    object.insert(s_folders, QVariant(manifest.folders));
    object.insert(s_tombstones, variantDates(manifest.tombstones));
    // The optional maps are left out when empty, which stringMap and dateMap read back as empty.
    if (!manifest.colors.isEmpty())
        object.insert(s_colors, variantStrings(manifest.colors));
    if (!manifest.colorTombstones.isEmpty())
        object.insert(s_colorTombstones, variantDates(manifest.colorTombstones));
    if (!manifest.ids.isEmpty())
        object.insert(s_ids, variantStrings(manifest.ids));
    return Json::writeVariant(object);
}

// Takes a copy, so the ids added here reach the file but not the caller's manifest.
bool FoldersManifest::write(FoldersManifest manifest)
{
    // A project new to the file gets its identity as a matter of course; one the file already
    // listed without it has lost the one it had, and that is worth a line.
    std::optional<QSet<QString>> stored;
    for (const QString &name : std::as_const(manifest.folders)) {
        const QString key = ProjectNames::key(name);
        if (manifest.ids.contains(key))
            continue;
        manifest.ids.insert(key, stableProjectID(name));
        // The stored list is read at most once, and only when some id is missing.
        if (!stored) {
            stored.emplace();
            for (const QString &listed : read().folders)
                stored->insert(ProjectNames::key(listed));
        }
        if (stored->contains(key))
            Log::line(Log::Area::sync,
                QStringLiteral("identità coniata per il progetto «") + name
                    + QStringLiteral("» (se non è nuovo, qualcuno ha perso il suo id)"));
    }

    const QByteArray data = bytes(manifest);
    if (data.isEmpty())
        return false;
    const QString file = path();
    const FileIO::DataRead current = FileIO::readData(file, FileIO::jsonLimit);
    if (current.ok() && current.data == data)
        return true; // unchanged: no new modification time, nothing for sync to notice
    // Overwriting would destroy what salvage() could still recover. After setAsideIfDamaged() has
    // moved the file it counts as missing, and the write goes through.
    if (isDamaged()) {
        Log::line(Log::Area::sync, QStringLiteral("_folders.json illeggibile: scrittura rifiutata"));
        return false;
    }
    const std::expected<void, QString> written = FileIO::writeData(file, data);
    if (!written) {
        Log::line(Log::Area::sync, QStringLiteral("_folders.json non scritto: %1").arg(written.error()));
        return false;
    }
    return true;
}

QString FoldersManifest::stableProjectID(const QString &name)
{
    // Derived from the name's key alone, so the same project gets the same id wherever it is
    // computed, and names sharing a key share the id. The first 16 of the digest's 32 bytes give
    // 32 hex digits, grouped 8-4-4-4-12.
    const QByteArray digest = Crypto::sha256(ProjectNames::key(name).toUtf8());
    const QString hex = QString::fromLatin1(digest.left(16).toHex().toUpper());
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20, 12);
}

QString FoldersManifest::projectID(const QString &forFolder)
{
    FoldersManifest manifest = read();
    const QString key = ProjectNames::key(forFolder);
    // An id already in the file wins over the derived one, which may differ from it.
    if (const auto found = manifest.ids.constFind(key); found != manifest.ids.cend())
        return found.value();
    const QString id = stableProjectID(forFolder);
    manifest.ids.insert(key, id);
    (void)write(std::move(manifest));
    // Valid even if the write failed, since the next call derives the same id again.
    return id;
}
