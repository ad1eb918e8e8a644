#include "Core/store/NoteSearch.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/PathComponent.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MeetingLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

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

    QList<SearchResult> results;
    if (!hits) {
        for (const Meeting &meeting : search(trimmed))
            results.append(SearchResult{meeting, QString()});
        return results;
    }

    const QHash<QString, qsizetype> &byID = meetingRows();
    for (const MeetingIndex::Hit &hit : *hits) {
        const auto found = byID.constFind(hit.id);
        if (found != byID.cend())
            results.append(SearchResult{m_meetings.at(*found), hit.snippet});
    }
    return results;
}

const QHash<QString, qsizetype> &NoteSearch::meetingRows() const
{
    // Made again only for another list: a keystroke of search looks its hits up in it.
    if (m_meetings.size() == m_rowsOf.size() && m_meetings.constData() == m_rowsOf.constData())
        return m_rows;
    m_rows.clear();
    m_rows.reserve(m_meetings.size());
    // When two meetings share an id, the first one wins.
    for (qsizetype i = 0; i < m_meetings.size(); ++i) {
        if (!m_rows.contains(m_meetings.at(i).id))
            m_rows.insert(m_meetings.at(i).id, i);
    }
    m_rowsOf = m_meetings;
    return m_rows;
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
    QList<MeetingIndexInput> inputs;
    inputs.reserve(m_meetings.size());
    for (const Meeting &meeting : m_meetings) {
        QString known = m_library.indexFingerprint(meeting);
        MeetingIndexInput input = indexInput(meeting, known.isNull() ? fingerprint(meeting) : std::move(known));
        inputs.append(std::move(input));
    }
    m_synced = m_meetings;
    m_syncedInputs = inputs;
    m_index().sync(std::move(inputs));
}

void NoteSearch::syncIndexWithout(const QString &meetingID)
{
    if (m_synced.size() != m_meetings.size() + 1) {
        syncIndex();
        return;
    }
    m_syncedInputs.removeIf([&meetingID](const MeetingIndexInput &input) { return input.id == meetingID; });
    m_synced = m_meetings;
    m_index().sync(m_syncedInputs);
}

void NoteSearch::syncIndexWith(const Meeting &meeting)
{
    if (m_synced.size() + 1 != m_meetings.size()) {
        syncIndex();
        return;
    }
    QString known = m_library.indexFingerprint(meeting);
    m_syncedInputs.append(indexInput(meeting, known.isNull() ? fingerprint(meeting) : std::move(known)));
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
