#include "Core/sync/SyncTranscriptIndex.h"

#include "Core/base/Json.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncIndexFile.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace {

const QString kSize = QStringLiteral("size");
const QString kMtime = QStringLiteral("mtime");
const QString kSha256 = QStringLiteral("sha256");

struct Held {
    int depth = 0;
    std::optional<SyncTranscriptIndex::Index> index; // read on first use
    bool changed = false;
};

Held &held()
{
    static Held state;
    return state;
}

std::optional<SyncTranscriptIndex::Entry> parseEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<qint64> size = Json::integer(object, kSize);
    const std::optional<double> mtime = Json::number(object, kMtime);
    if (!size || !mtime)
        return std::nullopt;
    const QByteArray sha = QByteArray::fromHex(Json::string(object, kSha256).value_or(QString()).toLatin1());
    return SyncTranscriptIndex::Entry{.size = *size, .mtime = *mtime, .sha256 = sha.size() == 32 ? sha : QByteArray()};
}

// Every entry whole, or nothing, as the other indexes.
SyncTranscriptIndex::Index readFile()
{
    const QJsonObject object = SyncIndexFile::read(SyncTranscriptIndex::fileName);
    SyncTranscriptIndex::Index index;
    for (auto meeting = object.constBegin(); meeting != object.constEnd(); ++meeting) {
        if (!meeting.value().isObject())
            return {};
        const QJsonObject files = meeting.value().toObject();
        SyncTranscriptIndex::Files parsed;
        for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
            const std::optional<SyncTranscriptIndex::Entry> entry = parseEntry(file.value());
            if (!entry)
                return {};
            parsed.insert(file.key(), *entry);
        }
        index.insert(meeting.key(), parsed);
    }
    return index;
}

void writeFile(const SyncTranscriptIndex::Index &index)
{
    QJsonObject object;
    for (auto meeting = index.constBegin(); meeting != index.constEnd(); ++meeting) {
        if (meeting->isEmpty())
            continue;
        QJsonObject files;
        for (auto file = meeting->constBegin(); file != meeting->constEnd(); ++file) {
            QJsonObject entry{{kSize, file->size}, {kMtime, file->mtime}};
            if (!file->sha256.isEmpty())
                entry.insert(kSha256, QString::fromLatin1(file->sha256.toHex()));
            files.insert(file.key(), entry);
        }
        object.insert(meeting.key(), files);
    }
    SyncIndexFile::write(SyncTranscriptIndex::fileName, object);
}

} // namespace

namespace SyncTranscriptIndex {

const QStringList &transcriptFiles()
{
    static const QStringList files{QStringLiteral("transcript.txt"),
        QStringLiteral("transcript.json"),
        QStringLiteral("transcript-formatted.txt")};
    return files;
}

Index entries()
{
    Held &state = held();
    if (state.depth == 0)
        return readFile();
    if (!state.index)
        state.index = readFile();
    return *state.index;
}

void write(const Index &index)
{
    Held &state = held();
    if (state.depth == 0) {
        writeFile(index);
        return;
    }
    state.index = index;
    state.changed = true;
}

Entry entryOf(const QString &path, const QByteArray &sha256)
{
    return Entry{.size = SyncFiles::fileSize(path), .mtime = SyncFiles::fileMTime(path), .sha256 = sha256};
}

bool matches(const Entry &entry, const QString &path)
{
    return SyncFiles::isRegularFile(path)
        && SyncFiles::fingerprint(path) == SyncFiles::fingerprint(entry.size, entry.mtime);
}

bool differs(const QString &meetingID, const QString &folder)
{
    const Files files = entries().value(meetingID);
    for (const QString &file : transcriptFiles()) {
        const QString path = folder + QLatin1Char('/') + file;
        const auto entry = files.constFind(file);
        if (entry == files.constEnd()) {
            if (SyncFiles::isRegularFile(path))
                return true;
        } else if (!matches(*entry, path)) {
            return true;
        }
    }
    return false;
}

void forget(const QString &meeting)
{
    Index index = entries();
    if (index.remove(meeting) > 0)
        write(index);
}

void forgetAll()
{
    Held &state = held();
    if (state.depth > 0) {
        state.index = Index();
        state.changed = true;
        return;
    }
    SyncIndexFile::remove(fileName);
}

Batch::Batch()
{
    ++held().depth;
}

Batch::~Batch()
{
    Held &state = held();
    if (--state.depth > 0)
        return;
    if (state.changed && state.index)
        writeFile(*state.index);
    state.index.reset();
    state.changed = false;
}

} // namespace SyncTranscriptIndex
