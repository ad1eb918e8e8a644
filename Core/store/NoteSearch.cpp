#include "Core/store/NoteSearch.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/PathComponent.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/ListEdits.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/ReadingPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <numeric>

#include <sys/stat.h>

#include <utility>

namespace {

constexpr int kSearchLimit = 200;

QString noteFile(const QString &folder, const char16_t *name)
{
    return folder + QLatin1Char('/') + QString::fromUtf16(name);
}

// The notices keep the store's translation context: they are the store's words.
StoreError notesNotSaved()
{
    return StoreError::shown(QCoreApplication::translate("MeetingStore", "Norvane · Modifica non salvata"),
        QCoreApplication::translate("MeetingStore",
            "Non sono riuscito a salvare le note (disco pieno o cartella non scrivibile). "
            "Copia il testo altrove per non perderlo."));
}

StoreError noteNotAppended()
{
    return StoreError::shown(QCoreApplication::translate("MeetingStore", "Norvane · Appunto non salvato"),
        QCoreApplication::translate("MeetingStore",
            "Non sono riuscito a scrivere l'appunto (disco pieno o cartella non scrivibile)."));
}

// Notes that could be written but never read back: said as such, not as a full disk.
StoreError notesTooLong()
{
    return StoreError::shown(QCoreApplication::translate("MeetingStore", "Norvane · Note troppo lunghe"),
        QCoreApplication::translate("MeetingStore",
            "Le note superano i 32 MB che Norvane sa rileggere: non le ho salvate, perché non si "
            "aprirebbero più. Accorcia il testo o copialo altrove per non perderlo."));
}

StoreError noteTooLong()
{
    return StoreError::shown(QCoreApplication::translate("MeetingStore", "Norvane · Appunto non salvato"),
        QCoreApplication::translate("MeetingStore",
            "Con questo appunto i tuoi appunti supererebbero i 32 MB che Norvane sa rileggere: non "
            "l'ho scritto."));
}

// Seconds since 1970 with the nanoseconds of the file system; 0 when it cannot be read.
double modificationTime(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0.0;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

// A text as the scan compares it: lower-cased and composed, so that a word typed with a
// precomposed "è" finds the same word stored with a combining accent.
QString scanForm(const QString &text)
{
    return TextKit::nfc(text.toLower());
}

// The text of a file for the scan: unreadable counts as empty.
QString scanText(const QString &path)
{
    return scanForm(FileIO::textOrNone(path).value_or(QString()));
}

} // namespace

NoteSearch::NoteSearch(const QList<Meeting> &meetings, const MeetingLibrary &library, Index index)
    : m_meetings(meetings)
    , m_library(library)
    , m_index(std::move(index))
{
}

StoreResult NoteSearch::saveNotes(const QString &text, const Meeting &meeting, bool force) const
{
    // The id names the history folder: it must be one path component.
    if (!PathComponent::isValid(meeting.id))
        return std::unexpected(notesNotSaved());
    const QString target = noteFile(meeting.folder, u"notes.md");
    if (!FileIO::fitsTextLimit(text))
        return std::unexpected(notesTooLong());
    // Notes that exist but do not decode showed as empty and get no history version: writing
    // over them would lose text the user never saw, so they are left as they are.
    if (FileIO::readText(target).status == FileIO::ReadStatus::unreadable)
        return std::unexpected(notesNotSaved());
    NoteHistory::snapshotBeforeWriting(target, meeting.id, NoteHistory::Reason::edit, force);
    if (!FileIO::writeText(target, text))
        return std::unexpected(notesNotSaved());
    m_index().update(indexInput(meeting));
    return {};
}

StoreResult NoteSearch::appendPersonalNote(const QString &text, const Meeting &meeting) const
{
    if (!PathComponent::isValid(meeting.id))
        return std::unexpected(noteNotAppended());
    const QString target = noteFile(meeting.folder, u"mynotes.md");
    const FileIO::TextRead present = FileIO::readText(target);
    // Notes that exist but cannot be read are kept as they are: appending to "nothing"
    // would replace them with the new text alone.
    if (present.status == FileIO::ReadStatus::unreadable)
        return std::unexpected(FileIO::isOverLimit(target) ? noteTooLong() : noteNotAppended());
    const QString trimmed = present.ok() ? TextKit::trimWhitespaceAndNewlines(present.text) : QString();
    const QString updated = trimmed.isEmpty() ? text : trimmed + QStringLiteral("\n\n") + text;
    if (!FileIO::fitsTextLimit(updated))
        return std::unexpected(noteTooLong());
    if (!FileIO::writeText(target, updated))
        return std::unexpected(noteNotAppended());
    m_index().update(indexInput(meeting));
    return {};
}

struct NoteSearch::Scan {
    QString needle;
    std::atomic<bool> superseded{false};
    std::atomic<bool> done{false};
    QList<Meeting> meetings; // a shared copy of the list scanned, let go of once done
    QList<std::pair<qsizetype, QString>> found; // place in that list and id, once done
};

void NoteSearch::setScanned(QObject *context, std::function<void()> scanned)
{
    m_scanContext = context;
    m_scanned = std::move(scanned);
}

QList<NoteSearch::SearchResult> NoteSearch::titleMatches(const QList<Meeting> &meetings, const QString &needle)
{
    QList<SearchResult> results;
    for (const Meeting &meeting : meetings) {
        if (results.size() >= kSearchLimit)
            break;
        if (scanForm(meeting.title).contains(needle))
            results.append(SearchResult{meeting, QString()});
    }
    return results;
}

QList<NoteSearch::SearchResult> NoteSearch::scanResults(const QString &needle,
    std::optional<QList<SearchResult>> titles) const
{
    QList<SearchResult> results;
    if (m_scan && m_scan->needle == needle && m_scan->done.load()) {
        // Found where the scan saw them while the list still holds them there; by id otherwise.
        QHash<QString, const Meeting *> byID;
        for (const auto &[at, id] : std::as_const(m_scan->found)) {
            if (at < m_meetings.size() && m_meetings.at(at).id == id) {
                results.append(SearchResult{m_meetings.at(at), QString()});
                continue;
            }
            if (byID.isEmpty()) {
                byID.reserve(m_meetings.size());
                for (const Meeting &meeting : m_meetings)
                    byID.insert(meeting.id, &meeting);
            }
            if (const Meeting *meeting = byID.value(id))
                results.append(SearchResult{*meeting, QString()});
        }
        return results;
    }
    // The titles are in memory: they answer at once.
    results = titles ? std::move(*titles) : titleMatches(m_meetings, needle);
    if (m_scan && m_scan->needle == needle)
        return results; // the scan of this text is still under way
    if (m_scan)
        m_scan->superseded.store(true);
    auto scan = std::make_shared<Scan>();
    scan->needle = needle;
    scan->meetings = m_meetings;
    m_scan = scan;
    const QPointer<QObject> context = m_scanContext;
    const std::function<void()> scanned = m_scanned;
    QThreadPool::globalInstance()->start([scan, context, scanned] {
        // The list goes with the scan, done or given up: the store's own may be gone by then.
        const QList<Meeting> meetings = std::exchange(scan->meetings, {});
        QList<std::pair<qsizetype, QString>> found;
        for (qsizetype i = 0; i < meetings.size() && found.size() < kSearchLimit; ++i) {
            // A newer text was typed: this one is no longer wanted.
            if (scan->superseded.load())
                return;
            const Meeting &meeting = meetings.at(i);
            if (scanForm(meeting.title).contains(scan->needle)
                || scanText(noteFile(meeting.folder, u"notes.md")).contains(scan->needle)
                || scanText(noteFile(meeting.folder, u"transcript.txt")).contains(scan->needle))
                found.append({i, meeting.id});
        }
        scan->found = std::move(found);
        scan->done.store(true);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [scan, context, scanned] {
                if (context && scanned && !scan->superseded.load())
                    scanned();
            },
            Qt::QueuedConnection);
    });
    return results;
}

QList<NoteSearch::SearchResult> NoteSearch::searchResults(const QString &query) const
{
    return resultsFor(query, hitsFor(m_index(), query));
}

std::optional<QList<MeetingIndex::Hit>> NoteSearch::hitsFor(MeetingIndex &index, const QString &query)
{
    const QString trimmed = TextKit::trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return QList<MeetingIndex::Hit>();
    return index.search(trimmed, kSearchLimit);
}

QList<NoteSearch::SearchResult> NoteSearch::resultsFor(const QString &query,
    const std::optional<QList<MeetingIndex::Hit>> &hits) const
{
    const QString trimmed = TextKit::trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return {};

    if (!hits)
        return scanResults(scanForm(trimmed));
    return lookUp(m_meetings, *hits, m_positions);
}

QList<NoteSearch::SearchResult> NoteSearch::lookUp(
    const QList<Meeting> &meetings, const QList<MeetingIndex::Hit> &hits, std::shared_ptr<const Positions> &positions)
{
    // Each hit is looked up in the list by its id: the places are kept between keystrokes and
    // made again only when the list no longer holds a hit where they say.
    const auto position = [&](const QString &id) -> qsizetype {
        if (!positions)
            return -1;
        const auto found = positions->constFind(id);
        if (found == positions->cend() || *found >= meetings.size() || meetings.at(*found).id != id)
            return -1;
        return *found;
    };
    QList<SearchResult> results;
    bool remade = false;
    for (const MeetingIndex::Hit &hit : hits) {
        qsizetype at = position(hit.id);
        if (at < 0 && !remade) {
            positions = positionsOf(meetings);
            remade = true;
            at = position(hit.id);
        }
        if (at >= 0)
            results.append(SearchResult{meetings.at(at), hit.snippet});
    }
    return results;
}

std::shared_ptr<const NoteSearch::Positions> NoteSearch::positionsOf(const QList<Meeting> &meetings)
{
    // When two meetings share an id, the first one wins.
    auto made = std::make_shared<Positions>();
    made->reserve(meetings.size());
    for (qsizetype i = 0; i < meetings.size(); ++i)
        if (!made->contains(meetings.at(i).id))
            made->insert(meetings.at(i).id, i);
    return made;
}

NoteSearch::Lookup NoteSearch::lookup() const
{
    return Lookup{m_meetings, m_positions};
}

NoteSearch::Answer NoteSearch::answer(MeetingIndex &index, const QString &query, Lookup lookup)
{
    Answer answer;
    answer.hits = hitsFor(index, query);
    const QString trimmed = TextKit::trimSpacesAndTabs(query);
    if (answer.hits && !trimmed.isEmpty())
        answer.results = lookUp(lookup.meetings, *answer.hits, lookup.positions);
    else if (!answer.hits)
        answer.results = titleMatches(lookup.meetings, scanForm(trimmed));
    answer.lookup = std::move(lookup);
    return answer;
}

QList<NoteSearch::SearchResult> NoteSearch::resultsOf(const QString &query, Answer answer) const
{
    // The same list, not an equal one: the store publishes a new list for every change, and a
    // list held by the answer cannot have been freed and its place taken by another.
    const bool sameList = answer.lookup.meetings.constData() == m_meetings.constData()
        && answer.lookup.meetings.size() == m_meetings.size();
    if (!sameList)
        return resultsFor(query, answer.hits);
    const QString trimmed = TextKit::trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return {};
    if (!answer.hits)
        return scanResults(scanForm(trimmed), std::move(answer.results));
    if (answer.lookup.positions)
        m_positions = std::move(answer.lookup.positions);
    return std::move(answer.results);
}

QList<Meeting> NoteSearch::search(const QString &query) const
{
    const QString needle = scanForm(TextKit::trimSpacesAndTabs(query));
    if (needle.isEmpty())
        return {};
    QList<Meeting> found;
    for (const Meeting &meeting : m_meetings) {
        if (scanForm(meeting.title).contains(needle) || scanText(noteFile(meeting.folder, u"notes.md")).contains(needle)
            || scanText(noteFile(meeting.folder, u"transcript.txt")).contains(needle))
            found.append(meeting);
    }
    return found;
}

void NoteSearch::syncIndex()
{
    const bool unchanged = m_library.lastRead().isEmpty() && m_meetings.size() == m_synced.size()
        && m_meetings.constData() == m_synced.constData();
    if (unchanged && !m_meetings.isEmpty()) {
        m_index().sync(m_syncedInputs);
        return;
    }
    // The fingerprints come from the stamps the library has just taken.
    QList<MeetingIndexInput> inputs = inputsFor(m_meetings, m_library);
    Positions positions = inputPositions(inputs);
    (void)syncIndex(std::move(inputs), std::move(positions));
}

NoteSearch::Positions NoteSearch::inputPositions(const QList<MeetingIndexInput> &inputs)
{
    Positions positions;
    positions.reserve(inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i)
        positions.insert(inputs.at(i).id, i);
    return positions;
}

void NoteSearch::syncIndexChanged(const Meeting &meeting)
{
    if (m_inputAt.isEmpty() && !m_syncedInputs.isEmpty())
        m_inputAt = inputPositions(m_syncedInputs);
    const qsizetype at = m_inputAt.value(meeting.id, -1);
    if (m_syncedInputs.size() != m_meetings.size() || at < 0 || m_syncedInputs.at(at).id != meeting.id) {
        syncIndex();
        return;
    }
    m_syncedInputs[at] = libraryInput(meeting, m_library);
    m_synced = m_meetings;
    m_index().update(m_syncedInputs.at(at));
}

QList<MeetingIndexInput> NoteSearch::inputsFor(const QList<Meeting> &meetings, const MeetingLibrary &library)
{
    // Each fingerprint is made once here for its digest: side by side for a library's worth.
    const auto one = [&library](const Meeting &meeting) { return libraryInput(meeting, library); };
    if (meetings.size() < 256) {
        QList<MeetingIndexInput> inputs;
        inputs.reserve(meetings.size());
        for (const Meeting &meeting : meetings)
            inputs.append(one(meeting));
        return inputs;
    }
    // Each in its place: a list collected as results come would grow past its size.
    QList<MeetingIndexInput> inputs(meetings.size());
    MeetingIndexInput *out = inputs.data();
    QList<qsizetype> positions(meetings.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    QtConcurrent::blockingMap(&ReadingPool::shared(), positions, [&](qsizetype i) { out[i] = one(meetings.at(i)); });
    return inputs;
}

MeetingIndexInput NoteSearch::libraryInput(const Meeting &meeting, const MeetingLibrary &library)
{
    const std::optional<MeetingLibrary::FingerprintTimes> times = library.fingerprintTimes(meeting.id);
    if (!times)
        return indexInput(meeting, fingerprint(meeting));
    // From the stamps the library took of the folder's files and the meeting's own fields, which
    // may have been edited since.
    MeetingIndexInput input = indexInput(meeting, QString());
    input.makeFingerprint = [folderName = meeting.folderName, times = *times](
                                const QString &title) { return MeetingLibrary::fingerprint(title, folderName, times); };
    input.fingerprintDigest = MeetingIndex::digest(input.fingerprintText());
    return input;
}

QList<MeetingIndexInput> NoteSearch::syncIndex(QList<MeetingIndexInput> inputs, Positions positions)
{
    // The notes may have changed: a scan made before is not kept.
    m_scan.reset();
    m_synced = m_meetings;
    m_inputAt = std::move(positions);
    QList<MeetingIndexInput> before = std::exchange(m_syncedInputs, inputs);
    m_index().sync(std::move(inputs));
    return before;
}

void NoteSearch::syncIndexWithout(const QString &meetingID)
{
    // The inputs, not the list last synced: that copy may have been let go before the edit.
    if (m_syncedInputs.size() != m_meetings.size() + 1) {
        syncIndex();
        return;
    }
    // Found first and taken out alone: the inputs on either side of it stay where they are.
    const auto input = std::find_if(m_syncedInputs.cbegin(),
        m_syncedInputs.cend(),
        [&meetingID](const MeetingIndexInput &in) { return in.id == meetingID; });
    if (input == m_syncedInputs.cend()) {
        syncIndex();
        return;
    }
    ListEdits::removeAt(m_syncedInputs, input - m_syncedInputs.cbegin(), 1);
    m_inputAt.clear();
    m_synced = m_meetings;
    m_index().sync(m_syncedInputs);
}

void NoteSearch::syncIndexWith(const Meeting &meeting)
{
    if (m_syncedInputs.size() + 1 != m_meetings.size()) {
        syncIndex();
        return;
    }
    m_syncedInputs.append(libraryInput(meeting, m_library));
    if (!m_inputAt.isEmpty())
        m_inputAt.insert(meeting.id, m_syncedInputs.size() - 1);
    m_synced = m_meetings;
    m_index().sync(m_syncedInputs);
}

NoteSearch::SearchAny NoteSearch::searchAny() const
{
    return [index = m_index](const QString &question, int limit) -> std::optional<QStringList> {
        const std::optional<QList<MeetingIndex::Hit>> hits = index().searchAny(question, limit);
        if (!hits)
            return std::nullopt;
        QStringList ids;
        ids.reserve(hits->size());
        for (const MeetingIndex::Hit &hit : *hits)
            ids.append(hit.id);
        return ids;
    };
}

QString NoteSearch::fingerprint(const Meeting &meeting)
{
    const auto time = [&meeting](const char16_t *name) {
        return Json::number(modificationTime(noteFile(meeting.folder, name)), true);
    };
    return meeting.title + u'|' + meeting.folderName.value_or(QString()) + u'|' + QStringLiteral("notes.md:")
        + time(u"notes.md") + u'|' + QStringLiteral("mynotes.md:") + time(u"mynotes.md") + u'|'
        + QStringLiteral("transcript.txt:") + time(u"transcript.txt");
}

MeetingIndexInput NoteSearch::indexInput(const Meeting &meeting)
{
    return indexInput(meeting, fingerprint(meeting));
}

MeetingIndexInput NoteSearch::indexInput(const Meeting &meeting, QString fingerprint)
{
    // The body runs later on the index's own thread: it holds the folder's location only.
    return MeetingIndexInput{meeting.id, meeting.title, std::move(fingerprint), [folder = meeting.folder] {
                                 QStringList texts;
                                 for (const char16_t *name : {u"notes.md", u"mynotes.md", u"transcript.txt"}) {
                                     std::optional<QString> text = FileIO::textOrNone(noteFile(folder, name));
                                     if (text && !text->isEmpty())
                                         texts.append(std::move(*text));
                                 }
                                 return texts.join(QStringLiteral("\n\n"));
                             }};
}
