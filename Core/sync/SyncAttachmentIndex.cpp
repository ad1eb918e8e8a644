#include "Core/sync/SyncAttachmentIndex.h"

#include "Core/base/Json.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncIndexFile.h"

#include <QJsonObject>

namespace {

const QString kMeeting = QStringLiteral("meeting");
const QString kName = QStringLiteral("name");
const QString kSize = QStringLiteral("size");
const QString kMtime = QStringLiteral("mtime");

// Every entry whole, or nothing: a file that does not read as a whole is an empty index.
template <typename Entry, typename Parse> QMap<QString, Entry> readAll(const QString &file, Parse parse)
{
    const QJsonObject object = SyncIndexFile::read(file);
    QMap<QString, Entry> index;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return {};
        std::optional<Entry> entry = parse(it.value().toObject());
        if (!entry)
            return {};
        index.insert(it.key(), *entry);
    }
    return index;
}

template <typename Entry>
void forgetMeeting(const QString &meeting, QMap<QString, Entry> index, void (*write)(const QMap<QString, Entry> &))
{
    bool removed = false;
    for (auto it = index.begin(); it != index.end();) {
        if (it->meeting == meeting) {
            it = index.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        write(index);
}

} // namespace

namespace SyncAttachmentIndex {

QString Entry::fingerprint() const
{
    return SyncFiles::fingerprint(size, mtime);
}

Index entries()
{
    return readAll<Entry>(fileName, [](const QJsonObject &o) -> std::optional<Entry> {
        const std::optional<QString> meeting = Json::string(o, kMeeting);
        const std::optional<QString> name = Json::string(o, kName);
        const std::optional<qint64> size = Json::integer(o, kSize);
        const std::optional<double> mtime = Json::number(o, kMtime);
        if (!meeting || !name || !size || !mtime)
            return std::nullopt;
        return Entry{.meeting = *meeting, .name = *name, .size = *size, .mtime = *mtime};
    });
}

void write(const Index &index)
{
    QJsonObject object;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        object.insert(it.key(),
            QJsonObject{{kMeeting, it->meeting}, {kName, it->name}, {kSize, it->size}, {kMtime, it->mtime}});
    }
    SyncIndexFile::write(fileName, object);
}

void forget(const QString &meeting)
{
    forgetMeeting<Entry>(meeting, entries(), &write);
}

void forgetAll()
{
    SyncIndexFile::remove(fileName);
}

} // namespace SyncAttachmentIndex

namespace SyncAudioIndex {

QString Entry::fingerprint() const
{
    return SyncFiles::fingerprint(size, mtime);
}

Index entries()
{
    return readAll<Entry>(fileName, [](const QJsonObject &o) -> std::optional<Entry> {
        const std::optional<QString> meeting = Json::string(o, kMeeting);
        const std::optional<qint64> size = Json::integer(o, kSize);
        const std::optional<double> mtime = Json::number(o, kMtime);
        if (!meeting || !size || !mtime)
            return std::nullopt;
        return Entry{.meeting = *meeting, .size = *size, .mtime = *mtime};
    });
}

void write(const Index &index)
{
    QJsonObject object;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        object.insert(it.key(), QJsonObject{{kMeeting, it->meeting}, {kSize, it->size}, {kMtime, it->mtime}});
    SyncIndexFile::write(fileName, object);
}

void forget(const QString &meeting)
{
    forgetMeeting<Entry>(meeting, entries(), &write);
}

void forgetAll()
{
    SyncIndexFile::remove(fileName);
}

} // namespace SyncAudioIndex
