/*
 * Resolves whether a transcript accompanies a meeting's web copy by taking the user's saved choice
 * first, then the record of the last publication, then no. That record lives in the meeting's
 * metadata and counts only while the meeting has a published id. Both functions that write it
 * share one helper, which checks the file before changing it.
 */
#include "Core/store/NoteSharing.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/store/MetaFile.h"

#include <functional>

namespace {

const QString s_published = QStringLiteral("publishedTranscript");

std::optional<QString> trimmedText(const QString &path)
{
    const QString text = TextKit::trimWhitespaceAndNewlines(FileIO::textOrNone(path).value_or(QString()));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void changeExisting(const Meeting &meeting, const std::function<bool(QJsonObject &)> &change)
{
    // The file must read within the size limit and parse as a JSON object before the update runs,
    // so a missing or damaged one is left as it is.
    const FileIO::DataRead read = FileIO::readData(MetaFile::path(meeting.folder), FileIO::jsonLimit);
    if (!read.ok() || !Json::parseObject(read.data))
        return;
    (void)MetaFile::update(meeting.folder, change);
}

} // namespace

namespace NoteSharing {

bool includesTranscript(const Meeting &meeting)
{
    // A stored false is still a choice: it returns false here even when the last publication
    // carried the transcript.
    if (const std::optional<bool> chosen = Defaults::shared().boolean(SettingsKeys::shareTranscript.name(meeting.id)))
        return *chosen;
    return publishedTranscript(meeting).value_or(false);
}

std::optional<bool> publishedTranscript(const Meeting &meeting)
{
    // Without a published id the answer is none, even if the key is still in the metadata.
    if (!meeting.publishedId)
        return std::nullopt;
    return Json::boolean(MetaFile::read(meeting.folder), s_published);
}

std::optional<QString> transcriptForShare(const Meeting &meeting, const MeetingStore *)
{
    // A formatted file holding only whitespace counts as absent, so the raw transcript is used.
    if (std::optional<QString> formatted = trimmedText(meeting.folder + QStringLiteral("/transcript-formatted.txt")))
        return formatted;
    return trimmedText(meeting.folder + QStringLiteral("/transcript.txt"));
}

void recordPublishedTranscript(bool included, const Meeting &meeting)
{
    changeExisting(meeting, [included](QJsonObject &meta) {
        meta.insert(s_published, included);
        return true;
    });
}

void forgetPublishedTranscript(const Meeting &meeting)
{
    changeExisting(meeting, [](QJsonObject &meta) {
        if (!meta.contains(s_published))
            return false;
        meta.remove(s_published);
        return true;
    });
}

} // namespace NoteSharing
