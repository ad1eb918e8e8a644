#pragma once

#include "Core/files/index/MeetingIndex.h"
#include "Core/store/Meeting.h"
#include "Core/store/StoreError.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MeetingLibrary;

// The note files a meeting page and the quick-note panel write, the sidebar's search and what
// the full-text index is told about each meeting. Keeps nothing between calls but what it was
// handed (the store's meeting list and library, and the way to the index) and the last scan of
// the note files made while the index could not answer. Main thread only.
class NoteSearch
{
public:
    struct SearchResult {
        Meeting meeting;
        QString snippet; // empty when the result comes from the file scan
    };
    // The index of the moment: tests close the shared one between cases, so it is asked for
    // at every use, never kept.
    using Index = std::function<MeetingIndex &()>;
    // Meeting ids in rank order, any term allowed; none when the index gives no list.
    using SearchAny = std::function<std::optional<QStringList>(const QString &question, int limit)>;

    NoteSearch(const QList<Meeting> &meetings, const MeetingLibrary &library, Index index);

    // Writes "notes.md" after offering the old text to the note history. A failure is shown
    // and returned; the old file stays.
    [[nodiscard]] StoreResult saveNotes(const QString &text, const Meeting &meeting, bool force) const;
    // Appends to "mynotes.md" after its trimmed text; notes that cannot be read are kept.
    [[nodiscard]] StoreResult appendPersonalNote(const QString &text, const Meeting &meeting) const;

    // The index's best meetings of the list. When the index cannot answer (a damaged file
    // being rebuilt), the meetings whose title holds the text at once, and the scan of the note
    // files (the first 200 matches, in list order) on a worker thread: `scanned` runs here once
    // it is done, and the same query then gives its results.
    QList<SearchResult> searchResults(const QString &query) const;
    void setScanned(QObject *context, std::function<void()> scanned);
    // The same in two steps, so that the index can be asked on another thread: the index's
    // hits for the query (any thread; none when it cannot answer), then the results they give
    // (main thread; the file scan when there are no hits).
    [[nodiscard]] static std::optional<QList<MeetingIndex::Hit>> hitsFor(MeetingIndex &index, const QString &query);
    [[nodiscard]] QList<SearchResult> resultsFor(const QString &query,
        const std::optional<QList<MeetingIndex::Hit>> &hits) const;
    // The index of the moment, to ask on another thread.
    [[nodiscard]] MeetingIndex &index() const { return m_index(); }

    // The meeting ids' places in a list, as last made: the first place where an id is listed twice.
    using Positions = QHash<QString, qsizetype>;
    // What a worker needs to look the hits up without the main thread: a shared copy of the list
    // of the moment and the places last made (main thread).
    struct Lookup {
        QList<Meeting> meetings;
        std::shared_ptr<const Positions> positions;
    };
    [[nodiscard]] Lookup lookup() const;
    // The index's hits for the query and the results they give in the lookup's list (any thread);
    // the places are made again there when they no longer hold a hit. When the index cannot
    // answer, the meetings whose title holds the text.
    struct Answer {
        std::optional<QList<MeetingIndex::Hit>> hits;
        QList<SearchResult> results;
        Lookup lookup;
    };
    [[nodiscard]] static Answer answer(MeetingIndex &index, const QString &query, Lookup lookup);
    // The results of an answer (main thread): as the worker found them while the list is the one
    // it was asked over, else made again from the hits; the places made there are kept. Without
    // hits, as searchResults() gives them (the titles found there, and the scan of the files).
    [[nodiscard]] QList<SearchResult> resultsOf(const QString &query, Answer answer) const;
    // The meetings whose title, AI note or transcript holds the text, in list order.
    QList<Meeting> search(const QString &query) const;

    // Hands the index every meeting of the list, with the fingerprints the library has taken.
    // When neither the list nor any folder changed since the last sync, the same inputs go
    // again: the index still compares them with what it holds.
    void syncIndex();
    // After one meeting left the list or joined it: the index follows without a pass over the
    // other meetings' inputs.
    void syncIndexWithout(const QString &meetingID);
    void syncIndexWith(const Meeting &meeting);
    // After the fields of one listed meeting changed: that meeting alone is written again.
    void syncIndexChanged(const Meeting &meeting);
    // Lets go of its copy of the meeting list until syncIndexChanged() takes the new one.
    void releaseMeetings() { m_synced = {}; }
    // The inputs of a list with the fingerprints a library took (any thread), and the sync of
    // inputs made so for the list just published; the inputs held before are returned, for the
    // caller to let go of where it likes.
    static QList<MeetingIndexInput> inputsFor(const QList<Meeting> &meetings, const MeetingLibrary &library);
    // Where each meeting's input stands (any thread): handed in with the inputs, a write of one
    // meeting finds its input at once (none: made when first needed).
    static Positions inputPositions(const QList<MeetingIndexInput> &inputs);
    QList<MeetingIndexInput> syncIndex(QList<MeetingIndexInput> inputs, Positions positions = {});
    // The question context's search over the index.
    SearchAny searchAny() const;

    static QString fingerprint(const Meeting &meeting);
    static MeetingIndexInput indexInput(const Meeting &meeting);
    static MeetingIndexInput indexInput(const Meeting &meeting, QString fingerprint);
    // A listed meeting's input from the stamps its library took; any other's from its files now.
    static MeetingIndexInput libraryInput(const Meeting &meeting, const MeetingLibrary &library);

private:
    struct Scan;
    // `titles`: the meetings of the list whose title holds the text, when a worker found them.
    QList<SearchResult> scanResults(const QString &needle, std::optional<QList<SearchResult>> titles = {}) const;
    // The first meetings of a list whose title holds the text, in list order (any thread).
    static QList<SearchResult> titleMatches(const QList<Meeting> &meetings, const QString &needle);
    // The hits' meetings in a list, by the places given, made again (once) when one is missing.
    static QList<SearchResult> lookUp(const QList<Meeting> &meetings,
        const QList<MeetingIndex::Hit> &hits,
        std::shared_ptr<const Positions> &positions);
    static std::shared_ptr<const Positions> positionsOf(const QList<Meeting> &meetings);

    const QList<Meeting> &m_meetings;
    const MeetingLibrary &m_library;
    Index m_index;
    // The list the last inputs were made from, held so that the same list can be told by its
    // data: a changed list has been detached from it.
    QList<Meeting> m_synced;
    QList<MeetingIndexInput> m_syncedInputs;
    // Where each meeting's input stands in m_syncedInputs, so that a write of one meeting finds
    // its input without a walk; made again when first asked after it was let go.
    Positions m_inputAt;
    mutable std::shared_ptr<Scan> m_scan; // the last scan asked for
    // Meeting id → place in the list, as last made; shared with the workers that look hits up,
    // never changed once made.
    mutable std::shared_ptr<const Positions> m_positions;
    QPointer<QObject> m_scanContext;
    std::function<void()> m_scanned;
};
