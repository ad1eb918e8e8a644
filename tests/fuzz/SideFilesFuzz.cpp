// The side files of a meeting folder and of the library, which sync and other programs write
// too: the same bytes are given to every reader. Whatever a reader makes of them, writing it
// back and reading again gives the same thing, and the personal notes give back what is on disk.
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/ChatStore.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/PersonalNotes.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MetaFile.h"
#include "Core/store/PersonGroupsFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QJsonArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Set once by LLVMFuzzerInitialize. Files stay here from one input to the next, so each function
// that reads the folder first puts its own file.
QString s_folder;

void put(const QString &name, const QByteArray &bytes)
{
    // A failed write has to stop the check, since the readers would otherwise be judged on an
    // earlier input's file.
    if (!FileIO::writeData(s_folder + u'/' + name, bytes))
        Fuzz::fail("side-files", "cannot write the input", name);
}

void transcript(const QByteArray &bytes)
{
    put(QStringLiteral("transcript.json"), bytes);
    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(s_folder);
    // Checked before saving because JSON has no number for infinity or NaN, so such a time could
    // not survive the round trip below.
    for (const TranscriptSegment &segment : segments)
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end))
            Fuzz::fail("side-files", "a transcript time that is not a number", segment.id());
    TranscriptSegmentsStore::save(segments, s_folder);
    if (TranscriptSegmentsStore::load(s_folder) != segments)
        Fuzz::fail("side-files", "transcript.json reads back differently", QString::fromUtf8(bytes));
    (void)TranscriptSegmentsStore::labeledTranscript(segments);
    (void)TranscriptSegmentsStore::timestampedTranscript(segments);
}

// A file that does not read is set aside whole, never written over: the copy beside it holds the
// bytes given. Taken away again, so that a run of many inputs does not pile them up.
void setAsideWhole(const QString &name, const QByteArray &bytes)
{
    const QDir folder(s_folder);
    // The pattern matches copies named after this one file, such as moments.json.damaged- and any
    // ending. No copy at all passes, as when the file read well.
    for (const QString &aside : folder.entryList({name + QStringLiteral(".damaged-*")}, QDir::Files)) {
        if (FileIO::readData(folder.filePath(aside)).data != bytes)
            Fuzz::fail("side-files", "a file that did not read was not kept whole", name);
        (void)FileIO::removeFile(folder.filePath(aside));
    }
}

void moments(const QByteArray &bytes)
{
    put(QStringLiteral("moments.json"), bytes);
    const QList<Moment> marks = MomentsStore::load(s_folder);
    MomentsStore::save(marks, s_folder);
    // Looked for after both the load and the save, so that a copy made by either is compared with
    // the input and removed.
    setAsideWhole(QStringLiteral("moments.json"), bytes);
    if (MomentsStore::load(s_folder) != marks)
        Fuzz::fail("side-files", "moments.json reads back differently", QString::fromUtf8(bytes));
    (void)MomentsStore::highlightBlock(s_folder);
}

void chat(const QByteArray &bytes)
{
    put(QStringLiteral("chat.json"), bytes);
    const QList<QAPair> pairs = ChatStore::load(s_folder);
    // Pairs without an answer are not expected back from the file. Of three pairs whose second has
    // an empty answer, the reloaded list must have the fingerprint of the first and third.
    QList<QAPair> answered;
    for (const QAPair &pair : pairs)
        if (!pair.answer.isEmpty())
            answered.append(pair);
    ChatStore::save(pairs, s_folder);
    setAsideWhole(QStringLiteral("chat.json"), bytes);
    if (ChatStore::fingerprint(ChatStore::load(s_folder)) != ChatStore::fingerprint(answered))
        Fuzz::fail("side-files", "chat.json reads back differently", QString::fromUtf8(bytes));
}

void personalNotes(const QByteArray &bytes)
{
    const QString path = s_folder + QStringLiteral("/mynotes.md");
    put(QStringLiteral("mynotes.md"), bytes);
    // Asked before append() runs, since append() may change the file. The answer picks the rule:
    // readable notes must equal the text append() returns, and unreadable ones must keep their
    // bytes exactly.
    const bool readable = FileIO::readText(path).ok();
    const QString returned = PersonalNotes::append(QStringLiteral("nota"), s_folder, QStringLiteral("m")).text;
    if (readable && FileIO::readText(path).text != returned)
        Fuzz::fail("side-files", "appended notes differ from the file", returned);
    if (!readable && FileIO::readData(path).data != bytes)
        Fuzz::fail("side-files", "notes that do not decode were written over");
}

void meta(const QByteArray &bytes)
{
    put(QStringLiteral("meta.json"), bytes);
    const QJsonObject object = MetaFile::read(s_folder);
    const QByteArray stored = MetaFile::bytes(object);
    // Text that does not parse back as an object counts as different too, so this also catches
    // output that is not valid JSON.
    if (Json::parseObject(stored) != object)
        Fuzz::fail("side-files", "meta.json reads back differently", QString::fromUtf8(bytes));
    // An empty object is not written, and a write that reports failure is not compared; only a
    // successful write has to read back the same.
    if (!object.isEmpty() && MetaFile::write(s_folder, object) && MetaFile::read(s_folder) != object)
        Fuzz::fail("side-files", "meta.json written reads back differently", QString::fromUtf8(bytes));
}

void folders(const QByteArray &bytes)
{
    const FoldersManifest manifest = FoldersManifest::parse(bytes);
    const QByteArray stored = FoldersManifest::bytes(manifest);
    const FoldersManifest again = FoldersManifest::parse(stored);
    // The bytes of the first and second writing are compared, not the manifest with the input.
    // Parsing may drop or tidy what it was given, but from then on a rewrite must change nothing.
    if (FoldersManifest::bytes(again) != stored)
        Fuzz::fail("side-files", "_folders.json changes on every rewrite", QString::fromUtf8(stored));
}

void people(const QByteArray &bytes)
{
    const PersonGroupsFile::Groups groups = PersonGroupsFile::parse(bytes);
    // The groups are compared after the round trip, not the bytes, so the input's own layout and
    // spacing do not matter. Nothing is written to the folder.
    if (PersonGroupsFile::parse(PersonGroupsFile::bytes(groups)) != groups)
        Fuzz::fail("side-files", "_people.json reads back differently", QString::fromUtf8(bytes));
    (void)PersonGroupsFile::isDamaged(FileIO::DataRead{FileIO::ReadStatus::ok, bytes});
}

void deletedActions(const QByteArray &bytes)
{
    const std::optional<QJsonArray> array = Json::parseArray(bytes);
    if (!array)
        return;
    // Each element is tried on its own: one that is no deleted action is skipped and the rest are
    // still checked.
    for (const QJsonValue &value : *array) {
        const std::optional<DeletedTodo> todo = DeletedTodo::fromJson(value);
        if (!todo)
            continue;
        // Goes through written text rather than the JSON value alone, so that the writer and
        // parser are covered as well. Text that fails to parse becomes an empty object.
        const std::optional<DeletedTodo> again
            = DeletedTodo::fromJson(Json::parseObject(Json::write(todo->toJson())).value_or(QJsonObject()));
        if (again != todo)
            Fuzz::fail("side-files", "a deleted action reads back differently", QString::fromUtf8(Json::write(value)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_folder = Fuzz::isolate() + QStringLiteral("/meeting");
    // put() writes straight into this folder and no input creates it again, so it has to exist
    // before the first one.
    QDir().mkpath(s_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    transcript(bytes);
    moments(bytes);
    chat(bytes);
    personalNotes(bytes);
    meta(bytes);
    folders(bytes);
    people(bytes);
    deletedActions(bytes);
    return 0;
}
