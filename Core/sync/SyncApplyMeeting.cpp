// Meeting records from other computers: notes merged three-way, metadata, chat, transcripts,
// and the meeting's place in the trash or the notebook.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/MarkdownMerge.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncMerge.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncTranscriptIndex.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kNotes = QStringLiteral("notes.md");
const QString kMyNotes = QStringLiteral("mynotes.md");
const QString kMetaBase = QStringLiteral("meta");
const QString kChat = QStringLiteral("chat.json");
const QString kTrashed = QStringLiteral("trashed");
const QString kTaccuinoKey = QStringLiteral("taccuino");
const QString kTrash = QStringLiteral("_Cestino");
const QString kTaccuino = QStringLiteral("_Taccuino");

// The note files and the record fields they travel in, in the order they are applied.
const std::pair<QString, QString> kNoteFiles[] = {
    {kNotes, QStringLiteral("notes")},
    {kMyNotes, QStringLiteral("mynotes")},
};

// The transcript assets: record field, then file of the meeting folder.
const std::pair<QString, QString> kAssets[] = {
    {QStringLiteral("transcript"), QStringLiteral("transcript.txt")},
    {QStringLiteral("transcriptSegments"), QStringLiteral("transcript.json")},
    {QStringLiteral("transcriptFormatted"), QStringLiteral("transcript-formatted.txt")},
};

QString root()
{
    return Storage::recordingsDirectory();
}

bool inTrash(const QString &dir)
{
    return QFileInfo(dir).dir().dirName() == kTrash;
}

// A later moment than `than`; an unknown moment is the distant past.
bool later(const std::optional<QDateTime> &moment, const std::optional<QDateTime> &than)
{
    if (!moment || !moment->isValid())
        return false;
    if (!than || !than->isValid())
        return true;
    return *moment > *than;
}

std::optional<QDateTime> timeOfRead(const FileIO::TextRead &read)
{
    if (!read.ok())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(read.mtimeNs / 1'000'000, Qt::UTC);
}

QJsonObject parsed(const QString &text)
{
    if (text.isEmpty())
        return {};
    return Json::parseObject(text.toUtf8()).value_or(QJsonObject());
}

// JSON equality with numbers compared by value, at every depth.
bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.type() != b.type())
        return false;
    if (a.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameJson(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    if (a.isObject()) {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            if (!sameJson(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    return a == b;
}

bool sameValue(const QJsonObject &a, const QJsonObject &b, const QString &key)
{
    const bool inA = a.contains(key);
    const bool inB = b.contains(key);
    if (!inA || !inB)
        return inA == inB;
    return sameJson(a.value(key), b.value(key));
}

// A base is written only when it changes: a missing base reads as the empty text, so an empty
// one need not be written either.
void setBase(const QString &text, const QString &id, const QString &file)
{
    if (SyncShadow::base(id, file) != text)
        SyncShadow::record(text, id, file);
}

// The agreed trash or notebook state. A missing one weighs as "0" in every decision of the two
// moves and in the change test, so "0" over nothing is not written.
void setFlagBase(bool on, const QString &id, const QString &slot)
{
    const QString base = SyncShadow::base(id, slot);
    const QString text = on ? QStringLiteral("1") : QStringLiteral("0");
    if (base != text && !(base.isEmpty() && !on))
        SyncShadow::record(text, id, slot);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// SHA-256 of a regular file, read without following a link; none when it cannot be read.
std::optional<QByteArray> digestOf(const QString &path)
{
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {
    };
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return hash.result();
}

QString errorText(int error)
{
    return qt_error_string(error);
}

// A rename that never replaces what is at `to`; the error's description when it failed.
std::expected<void, int> moveNoReplace(const QString &from, const QString &to)
{
    if (!FileIO::mayWrite(from) || !FileIO::mayWrite(to))
        return std::unexpected(EPERM);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return std::unexpected(errno);
    // A file system without the flag: the check and the rename are not one step there.
    if (FileIO::exists(to))
        return std::unexpected(EEXIST);
    if (::rename(source.constData(), target.constData()) == 0)
        return {};
    return std::unexpected(errno);
}

// Gives a regular file (never a link) the new name `to` (which must not exist) beside its own,
// when both lie on one file system, and makes it durable: the copy without writing the bytes
// again. False, with nothing left at `to`, when it cannot.
bool linkInto(const QString &from, const QString &to)
{
    struct stat st {
    };
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::lstat(source.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return false;
    // Synced before the rename, as a copy is.
    const Descriptor linked{::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (linked.fd >= 0 && ::fsync(linked.fd) == 0)
        return true;
    ::unlink(target.constData());
    return false;
}

// Copies `from` into a new file `to` (which must not exist) and makes it durable.
std::expected<void, int> copyInto(const QString &from, const QString &to)
{
    Descriptor in{::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {
    };
    if (in.fd < 0)
        return std::unexpected(errno);
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(EINVAL);
    Descriptor out{
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0)
        return std::unexpected(errno);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(errno);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return std::unexpected(errno);
            done += w;
        }
    }
    // Synced before the rename, so a crash never leaves an empty file in place of the old one.
    if (::fsync(out.fd) != 0)
        return std::unexpected(errno);
    return {};
}

} // namespace

SyncEngine::Applied SyncEngine::applyMeeting(const SyncRecord &record)
{
    if (!m_store)
        return Applied::refused;
    const QString &id = record.name();
    if (!SyncRecordName::checked(id, QStringLiteral("nota"))
        || SyncRecordName::kind(id) != SyncRecordName::Kind::meeting)
        return Applied::refused;
    m_localDiffersMemo.remove(id);
    const std::optional<QString> folder = existingDir(id);
    if (!folder) {
        if (const std::optional<QDateTime> deleted = MeetingStore::noteDeletedAt(id);
            deleted && !later(record.system().modified, deleted)) {
            log(QStringLiteral("nota ") + id
                + QStringLiteral(": cancellata per sempre qui, il record è l'eco del mio invio — non la resuscito"));
            return Applied::refused;
        }
        return createNote(record, id);
    }
    // A link in place of the folder would take every write below out of the library.
    if (!FileIO::isRealFolder(*folder)) {
        log(QStringLiteral("⚠️ nota ") + id + QStringLiteral(": al suo posto non c'è una cartella, non la tocco"));
        return Applied::refused;
    }
    dropPendingDeletion(id);
    bool landed = true;
    for (const auto &[file, field] : kNoteFiles)
        landed = applyNote(record, *folder, id, file, field) && landed;
    return finishMeeting(record, *folder, id, landed);
}

bool SyncEngine::applyNote(
    const SyncRecord &record, const QString &folder, const QString &id, const QString &file, const QString &field)
{
    const QString path = folder + QLatin1Char('/') + file;
    const QString theirs = record.string(field).value_or(QString());
    const FileIO::TextRead read = FileIO::readText(path);
    // A note that is there but does not read (not UTF-8, too large, a link) is never written over.
    if (read.status == FileIO::ReadStatus::unreadable) {
        log(QStringLiteral("⚠️ nota ") + id + QLatin1Char('/') + file
            + QStringLiteral(": il file qui non si legge, non lo sovrascrivo"));
        return false;
    }
    const QString mine = read.ok() ? read.text : QString();
    const QString base = SyncShadow::base(id, file);
    if (mine == theirs) {
        if (base != theirs)
            SyncShadow::record(theirs, id, file);
        return true;
    }
    const bool mineNewer = !later(record.date(QStringLiteral("notesEditedAt")), timeOfRead(read));
    log(QStringLiteral("merge ") + id + QLatin1Char('/') + file + QStringLiteral(" — base[") + checkedSummary(base)
        + QStringLiteral("] mine[") + checkedSummary(mine) + QStringLiteral("] theirs[") + checkedSummary(theirs)
        + QStringLiteral("] mineNewer=") + (mineNewer ? QStringLiteral("true") : QStringLiteral("false")));
    const MarkdownMerge::Result merged = MarkdownMerge::merge(base, mine, theirs, mineNewer);
    log(QStringLiteral("  → ") + id + QLatin1Char('/') + file + QStringLiteral(" risultato[")
        + checkedSummary(merged.text) + QStringLiteral("] conflitti=") + QString::number(merged.conflicts));
    NoteHistory::snapshotBeforeWriting(path, id, NoteHistory::Reason::sync, false);
    if (const std::expected<void, QString> written = FileIO::writeText(path, merged.text); !written) {
        // The base stays: the next record is merged against what was agreed, not against a text
        // this computer never held.
        log(QStringLiteral("⚠️ nota ") + id + QLatin1Char('/') + file + QStringLiteral(" non scritta: ")
            + written.error());
        return false;
    }
    SyncShadow::record(theirs, id, file);
    if (merged.conflicts > 0) {
        m_conflicts->markConflict(id);
        log(QStringLiteral("conflitto in ") + id + QStringLiteral(": tenute entrambe le versioni"));
    }
    return true;
}

SyncEngine::Applied SyncEngine::createNote(const SyncRecord &record, const QString &id)
{
    if (!FileIO::realFolderUnder(root(), id, true)) {
        log(QStringLiteral("⚠️ nota ") + id + QStringLiteral(": cartella non creata"));
        return Applied::writeFailed;
    }
    dropPendingDeletion(id);
    const QString folder = root() + QLatin1Char('/') + id;
    bool landed = true;
    for (const auto &[file, field] : kNoteFiles) {
        const QString text = record.string(field).value_or(QString());
        if (const std::expected<void, QString> written = FileIO::writeText(folder + QLatin1Char('/') + file, text);
            !written) {
            log(QStringLiteral("⚠️ nota ") + id + QLatin1Char('/') + file + QStringLiteral(" non scritta: ")
                + written.error());
            landed = false;
            continue;
        }
        setBase(text, id, file);
    }
    return finishMeeting(record, folder, id, landed);
}

SyncEngine::Applied SyncEngine::finishMeeting(
    const SyncRecord &record, const QString &folder, const QString &id, bool landed)
{
    if (writeMeta(record, folder, id))
        setBase(record.string(kMetaBase).value_or(QString()), id, kMetaBase);
    else
        landed = false;
    landed = writeAssets(record, folder, id) && landed;
    landed = applyChat(record, folder, id) && landed;

    switch (applyTrashed(record, id, folder)) {
    case Placement::settled:
        setFlagBase(record.integer(kTrashed) == 1, id, kTrashed);
        break;
    case Placement::keptLocal:
        break;
    case Placement::failed:
        landed = false;
        break;
    }
    if (const std::optional<QString> now = existingDir(id)) {
        switch (applyTaccuino(record, id, *now)) {
        case Placement::settled:
            setFlagBase(record.integer(kTaccuinoKey) == 1, id, kTaccuinoKey);
            break;
        case Placement::keptLocal:
            break;
        case Placement::failed:
            landed = false;
            break;
        }
    }
    return landed ? Applied::applied : Applied::writeFailed;
}

bool SyncEngine::writeMeta(const SyncRecord &record, const QString &folder, const QString &id)
{
    // A damaged "meta.json" is never written over: its keys would be lost.
    const std::expected<QJsonObject, MetaFile::LoadError> loaded = MetaFile::load(folder);
    if (!loaded) {
        log(QStringLiteral("⚠️ nota ") + id + QStringLiteral(": meta.json illeggibile, non lo sovrascrivo"));
        return false;
    }
    const QJsonObject &mine = *loaded;
    const QJsonObject base = parsed(SyncShadow::base(id, kMetaBase));
    QJsonObject theirs = parsed(record.string(kMetaBase).value_or(QString()));

    if (!theirs.contains(QStringLiteral("title"))) {
        // A meeting that stores no title shows the one of its note: that same text is not stored
        // here either, or applying a record would change what it was built from.
        const std::optional<QString> title = record.string(QStringLiteral("title"));
        if (title
            && (mine.contains(QStringLiteral("title"))
                || *title
                    != MeetingStore::title(folder, record.date(QStringLiteral("startedAt")).value_or(QDateTime()))))
            theirs.insert(QStringLiteral("title"), *title);
    }
    if (!theirs.contains(QStringLiteral("duration"))) {
        if (const std::optional<double> duration = record.real(QStringLiteral("duration")))
            theirs.insert(QStringLiteral("duration"), *duration);
    }
    if (!theirs.contains(QStringLiteral("dateOverride"))) {
        if (const std::optional<QDateTime> date = record.date(QStringLiteral("dateOverride")); date && date->isValid())
            theirs.insert(QStringLiteral("dateOverride"), double(date->toMSecsSinceEpoch()) / 1000.0);
    }

    const QString folderKey = QStringLiteral("folder");
    theirs.remove(folderKey);
    if (const std::optional<QString> &parent = record.parent();
        parent && parent->startsWith(SyncRecordName::projectPrefix)) {
        const QString projectID = parent->mid(SyncRecordName::projectPrefix.size());
        const FoldersManifest manifest = FoldersManifest::read();
        std::optional<QString> name;
        for (auto it = manifest.ids.constBegin(); it != manifest.ids.constEnd() && !name; ++it) {
            if (it.value() != projectID)
                continue;
            for (const QString &listed : manifest.folders) {
                if (ProjectNames::key(listed) == it.key()) {
                    name = listed;
                    break;
                }
            }
            break;
        }
        if (name)
            theirs.insert(folderKey, *name);
        else if (mine.contains(folderKey))
            theirs.insert(folderKey, mine.value(folderKey));
    }

    const bool theirsNewer = later(record.system().modified, SyncFiles::modified(MetaFile::path(folder)));
    QJsonObject merged = mergeMeta(base, mine, theirs, theirsNewer);
    merged.remove(kTrashed);
    if (merged == mine)
        return true;
    return MetaFile::write(folder, merged);
}

QJsonObject SyncEngine::mergeMeta(
    const QJsonObject &base, const QJsonObject &mine, const QJsonObject &theirs, bool theirsIsNewer)
{
    QJsonObject result = mine;
    QStringList keys = base.keys() + mine.keys() + theirs.keys();
    keys.removeDuplicates();
    const auto take = [&](const QString &key) {
        if (theirs.contains(key))
            result.insert(key, theirs.value(key));
        else
            result.remove(key);
    };
    for (const QString &key : std::as_const(keys)) {
        if (sameValue(theirs, base, key))
            continue;
        if (sameValue(mine, base, key)) {
            take(key);
            continue;
        }
        if (sameValue(mine, theirs, key))
            continue;
        if (theirsIsNewer)
            take(key);
    }
    return result;
}

bool SyncEngine::writeAssets(const SyncRecord &record, const QString &folder, const QString &id)
{
    SyncTranscriptIndex::Files files = SyncTranscriptIndex::filesOf(id);
    bool changed = false;
    bool landed = true;
    bool keptLocal = false;
    for (const auto &[field, file] : kAssets) {
        const std::optional<SyncAsset> asset = record.asset(field);
        if (!asset)
            continue;
        const QString what = id + QLatin1Char('/') + file;
        if (!asset->hasFile()) {
            // Its download failed: the record must come again, or this transcript would never land.
            log(QStringLiteral("⚠️ trascrizione ") + what + QStringLiteral(": file non scaricato"));
            landed = false;
            continue;
        }
        const QString path = folder + QLatin1Char('/') + file;
        QByteArray incoming = asset->sha256;
        if (FileIO::exists(path)) {
            const auto entry = files.constFind(file);
            const bool unchanged = entry != files.constEnd() && SyncTranscriptIndex::matches(*entry, path);
            if (unchanged && !entry->sha256.isEmpty()) {
                // As last synchronised, and the same bytes arrive: nothing to copy.
                if (incoming.isEmpty())
                    incoming = digestOf(asset->path).value_or(QByteArray());
                if (incoming == entry->sha256)
                    continue;
            }
            if (!unchanged) {
                // Changed here since the last sync, or never synchronised: only the same bytes
                // may be taken as agreed; anything else is local work and stays.
                const std::optional<QByteArray> local = digestOf(path);
                if (incoming.isEmpty())
                    incoming = digestOf(asset->path).value_or(QByteArray());
                if (local && !incoming.isEmpty() && *local == incoming) {
                    files.insert(file, SyncTranscriptIndex::entryOf(path, incoming));
                    changed = true;
                    continue;
                }
                if (local) {
                    log(QStringLiteral("trascrizione ") + what
                        + QStringLiteral(": cambiata qui dall'ultimo giro — tengo la mia e la rispedisco"));
                    keptLocal = true;
                    continue;
                }
            }
        }
        if (!writeAtomically(asset->path, path, what)) {
            landed = false;
            continue;
        }
        if (incoming.isEmpty())
            incoming = digestOf(path).value_or(QByteArray());
        files.insert(file, SyncTranscriptIndex::entryOf(path, incoming));
        changed = true;
    }
    if (changed)
        SyncTranscriptIndex::setFiles(id, files);
    if (keptLocal)
        queueSave(id);
    return landed;
}

bool SyncEngine::writeAtomically(const QString &from, const QString &to, const QString &what)
{
    const auto failed = [&](const QString &why) {
        log(QStringLiteral("⚠️ allegato ") + what + QStringLiteral(" non scritto: ") + why);
        return false;
    };
    // What is at the destination is replaced only when it is a plain file: a link would be
    // followed by nothing here, but replacing it would still put a file where the user keeps one.
    if (!FileIO::isRegularOrMissing(to))
        return failed(QStringLiteral("al suo posto c'è un collegamento o una cartella"));
    if (!FileIO::mayWrite(to))
        return failed(errorText(EPERM));
    // The copy is made in the storage root's own folder of parts, which the next pass empties, so
    // that a process ended mid-copy leaves nothing in a meeting folder; beside the file when that
    // folder is not on the same disk.
    const QString name
        = QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
    const QString parts = root() + QLatin1Char('/') + partsFolder();
    const bool inRoot
        = to.startsWith(root() + QLatin1Char('/')) && FileIO::realFolderUnder(root(), partsFolder(), true);
    for (const bool beside : {!inRoot, true}) {
        const QString part = (beside ? QFileInfo(to).path() : parts) + QLatin1Char('/') + name;
        // A verified download is never written to again: on the same disk a second name for it is
        // the copy, and its bytes are not written twice.
        if (const std::expected<void, int> copied
            = linkInto(from, part) ? std::expected<void, int>() : copyInto(from, part);
            !copied) {
            (void)FileIO::removeFile(part);
            return failed(errorText(copied.error()));
        }
        // Checked again at the last moment; rename() replaces a link itself, never its target.
        if (!FileIO::isRegularOrMissing(to)) {
            (void)FileIO::removeFile(part);
            return failed(QStringLiteral("al suo posto c'è un collegamento o una cartella"));
        }
        if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        const int error = errno;
        (void)FileIO::removeFile(part);
        if (error != EXDEV || beside)
            return failed(errorText(error));
    }
    return false;
}

QString SyncEngine::partsFolder()
{
    return QStringLiteral(".sync-parts");
}

void SyncEngine::removeStaleParts()
{
    // Nothing writes there between passes: what is left is a copy a process ended in.
    if (FileIO::exists(root() + QLatin1Char('/') + partsFolder()))
        (void)FileIO::removeTreeUnder(root(), partsFolder());
}

QString SyncEngine::chatString(const SyncRecord &record)
{
    const std::optional<SyncAsset> chat = record.asset(QStringLiteral("chat"));
    if (!chat || !chat->hasFile())
        return {};
    const FileIO::TextRead read = FileIO::readText(chat->path);
    return read.ok() ? read.text : QString();
}

bool SyncEngine::applyChat(const SyncRecord &record, const QString &folder, const QString &id)
{
    if (const std::optional<SyncAsset> chat = record.asset(QStringLiteral("chat")); chat && !chat->hasFile()) {
        log(QStringLiteral("⚠️ chat ") + id + QStringLiteral(": file non scaricato"));
        return false;
    }
    const QString theirs = chatString(record);
    const QString path = folder + QLatin1Char('/') + kChat;
    const FileIO::TextRead read = FileIO::readText(path);
    if (read.status == FileIO::ReadStatus::unreadable) {
        log(QStringLiteral("⚠️ chat ") + id + QStringLiteral(": chat.json qui non si legge, non lo sovrascrivo"));
        return false;
    }
    const QString mine = read.ok() ? read.text : QString();
    if (mine == theirs) {
        setBase(theirs, id, kChat);
        return true;
    }
    const QString baseText = SyncShadow::base(id, kChat);
    const std::optional<QString> base = baseText.isEmpty() ? std::nullopt : std::optional(baseText);
    const bool mineNewer = later(timeOfRead(read), record.system().modified);
    QString result;
    if (!theirs.isEmpty() && mine.isEmpty())
        result = theirs;
    else if (theirs.isEmpty() && !mine.isEmpty())
        result = mine;
    else
        result = SyncMerge::value<QString>(base, mine, theirs, mineNewer).value;
    bool written = true;
    if (result.isEmpty())
        written = FileIO::removeFile(path);
    else if (result != mine)
        written = FileIO::writeText(path, result).has_value();
    if (!written) {
        log(QStringLiteral("⚠️ chat ") + id + QStringLiteral(": chat.json non scritto"));
        return false;
    }
    setBase(theirs, id, kChat);
    return true;
}

// Trash and notebook.

SyncEngine::Placement SyncEngine::applyTrashed(const SyncRecord &record, const QString &id, const QString &dir)
{
    const bool wanted = record.integer(kTrashed) == 1;
    const bool local = inTrash(dir);
    if (wanted == local)
        return Placement::settled;
    const QString agreedText = SyncShadow::base(id, kTrashed);
    const bool hasAgreed = !agreedText.isEmpty();
    // With an agreed state, a local state that left it is a gesture not sent yet; without one,
    // the trash wins.
    if ((hasAgreed && local != (agreedText == u"1")) || (!hasAgreed && local)) {
        log(QStringLiteral("cestino ") + id + QStringLiteral(": tengo il gesto locale (")
            + (local ? QStringLiteral("cestinata") : QStringLiteral("ripristinata"))
            + QStringLiteral(") — il record era fermo all'ultimo accordo, è l'eco del nostro invio"));
        return Placement::keptLocal;
    }
    (void)FileIO::realFolderUnder(root(), kTrash, true);
    const QString destination = wanted ? root() + QLatin1Char('/') + kTrash + QLatin1Char('/') + id
        : isTaccuino(dir)              ? taccuinoHome(id)
                                       : root() + QLatin1Char('/') + id;
    if (FileIO::exists(destination)) {
        if (!m_trashLogged.contains(id)) {
            m_trashLogged.insert(id);
            log(QStringLiteral("⚠️ cestino ") + id + QStringLiteral(": non sposto, «") + destination
                + QStringLiteral("» esiste già"));
        }
        return Placement::failed;
    }
    if (const std::expected<void, int> moved = moveNoReplace(dir, destination); !moved) {
        if (!m_trashLogged.contains(id)) {
            m_trashLogged.insert(id);
            log(QStringLiteral("⚠️ cestino ") + id + QStringLiteral(": spostamento fallito — ")
                + errorText(moved.error()));
        }
        return Placement::failed;
    }
    m_trashLogged.remove(id);
    return Placement::settled;
}

SyncEngine::Placement SyncEngine::applyTaccuino(const SyncRecord &record, const QString &id, const QString &dir)
{
    const bool wanted = record.integer(kTaccuinoKey) == 1;
    const bool local = isTaccuino(dir);
    if (wanted != local) {
        const QString agreedText = SyncShadow::base(id, kTaccuinoKey);
        const bool hasAgreed = !agreedText.isEmpty();
        if ((hasAgreed && local != (agreedText == u"1")) || (!hasAgreed && local)) {
            log(QStringLiteral("taccuino ") + id + QStringLiteral(": tengo il gesto locale (")
                + (local ? QStringLiteral("nel Taccuino") : QStringLiteral("promossa"))
                + QStringLiteral(") — il record era fermo all'ultimo accordo, è l'eco del nostro invio"));
            return Placement::keptLocal;
        }
        if (!setTaccuinoFlag(dir, wanted))
            return Placement::failed;
    }
    if (inTrash(dir))
        return Placement::settled;
    const QString destination = wanted ? taccuinoHome(id) : root() + QLatin1Char('/') + id;
    if (destination == dir)
        return Placement::settled;
    if (FileIO::exists(destination)) {
        if (!m_taccuinoLogged.contains(id)) {
            m_taccuinoLogged.insert(id);
            log(QStringLiteral("⚠️ taccuino ") + id + QStringLiteral(": non sposto, «") + destination
                + QStringLiteral("» esiste già"));
        }
        return Placement::failed;
    }
    if (const std::expected<void, int> moved = moveNoReplace(dir, destination); !moved) {
        if (!m_taccuinoLogged.contains(id)) {
            m_taccuinoLogged.insert(id);
            log(QStringLiteral("⚠️ taccuino ") + id + QStringLiteral(": spostamento fallito — ")
                + errorText(moved.error()));
        }
        return Placement::failed;
    }
    m_taccuinoLogged.remove(id);
    return Placement::settled;
}

QString SyncEngine::taccuinoHome(const QString &id)
{
    (void)FileIO::realFolderUnder(root(), kTaccuino, true);
    return root() + QLatin1Char('/') + kTaccuino + QLatin1Char('/') + id;
}

bool SyncEngine::setTaccuinoFlag(const QString &folder, bool flag)
{
    std::expected<QJsonObject, MetaFile::LoadError> object = MetaFile::load(folder);
    if (!object)
        return false;
    if (flag) {
        if (Json::boolean(*object, kTaccuinoKey) == true)
            return true;
        object->insert(kTaccuinoKey, true);
    } else {
        if (!object->contains(kTaccuinoKey))
            return true;
        object->remove(kTaccuinoKey);
    }
    return MetaFile::write(folder, *object);
}

// Removal without loss.

bool SyncEngine::removeItem(const QString &path)
{
    if (!FileIO::exists(path) || !FileIO::mayWrite(path))
        return false;
    if (QFile::moveToTrash(path))
        return true;
    // The Trash fails on many mounts (removable and network file systems, another device): the
    // item goes aside inside the storage root instead, on its own file system.
    const QString day = m_clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    const QString aside = QStringLiteral(".sync-removed/") + day;
    if (!FileIO::realFolderUnder(root(), aside, true)) {
        log(QStringLiteral("⚠️ non rimosso (né nel Cestino né in .sync-removed): ") + path);
        return false;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    const bool isFolder = FileIO::isRealFolder(path);
    for (int n = 1; n < 1000; ++n) {
        QString candidate = name;
        if (n > 1) {
            const QString suffix = info.suffix();
            if (isFolder || suffix.isEmpty() || info.completeBaseName().isEmpty())
                candidate = name + QStringLiteral(" %1").arg(n);
            else
                candidate = info.completeBaseName() + QStringLiteral(" %1.").arg(n) + suffix;
        }
        const QString destination = root() + QLatin1Char('/') + aside + QLatin1Char('/') + candidate;
        const std::expected<void, int> moved = moveNoReplace(path, destination);
        if (moved) {
            log(QStringLiteral("rimosso in .sync-removed: ") + destination);
            return true;
        }
        if (moved.error() != EEXIST && moved.error() != ENOTEMPTY) {
            log(QStringLiteral("⚠️ non rimosso (né nel Cestino né in .sync-removed): ") + path
                + QStringLiteral(" — ") + errorText(moved.error()));
            return false;
        }
    }
    log(QStringLiteral("⚠️ non rimosso (né nel Cestino né in .sync-removed): ") + path);
    return false;
}

// The engine's queue.

void SyncEngine::queueSave(const QString &recordName)
{
    if (m_engine)
        m_engine->state().add(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save({.name = recordName})});
}

void SyncEngine::dropPendingDeletion(const QString &id)
{
    if (m_engine)
        m_engine->state().remove(QList<PendingRecordZoneChange>{PendingRecordZoneChange::remove({.name = id})});
}
