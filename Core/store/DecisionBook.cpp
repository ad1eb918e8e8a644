/*
 * Collects the decision bullets from each meeting's notes and offers them as one list, newest
 * meeting first. parse() turns one notes file into items and keep() copies meeting fields onto an
 * item; both are handed to the per-meeting cache, which holds the rows. The rebuild and change
 * calls first bring the cache up to date, then publish its rows in m_sorted. While the cache's own
 * order is already right, m_sorted shares its buffer, and changed() compares the two data pointers
 * to learn whether that is so.
 */
#include "Core/store/DecisionBook.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/ActionBook.h"
#include "Core/store/KeptText.h"
#include "Core/store/MeetingFolder.h"

#include <QStringList>

#include <algorithm>

namespace {

// The heading level does not matter and the match is a prefix: "## decisions taken" counts two
// hashes, leaves "decisions taken" and passes, as "# decisione" does.
bool isDecisionsHeading(const QString &trimmedLine)
{
    qsizetype hashes = 0;
    while (hashes < trimmedLine.size() && trimmedLine[hashes] == QLatin1Char('#'))
        ++hashes;
    const QString rest = TextKit::trimSpacesAndTabs(trimmedLine.mid(hashes));
    return TextKit::fold(rest).startsWith(QLatin1StringView("decision"));
}

// Strictly greater, so equal dates compare false both ways and the stable sort leaves those rows
// in cache order.
bool newerFirst(const DecisionItem &a, const DecisionItem &b)
{
    return a.meetingDate > b.meetingDate;
}

} // namespace

DecisionBook::DecisionBook()
    : m_cache(&DecisionBook::parse, &DecisionBook::keep)
{
}

RowChanges DecisionBook::rebuild(const QList<Meeting> &meetings)
{
    // "mynotes.md" holds no decisions, but the stamps of both notes are what the cache keeps.
    return sortFromCache(m_cache.rebuild(meetings, &ActionBook::noteStamps));
}

RowChanges DecisionBook::rebuild(const QList<Meeting> &meetings,
    const MeetingItemCache<DecisionItem>::StampsOf &stampsOf)
{
    return sortFromCache(m_cache.rebuild(meetings, stampsOf));
}

RowChanges DecisionBook::rebuild(const QList<Meeting> &meetings, const QSet<QString> &changed)
{
    return sortFromCache(m_cache.rebuild(meetings, &ActionBook::noteStamps, &changed));
}

RowChanges DecisionBook::meetingChanged(const QList<Meeting> &meetings, const QString &meetingID)
{
    return changed(meetings, meetingID, false);
}

RowChanges DecisionBook::meetingFieldsChanged(const QList<Meeting> &meetings, const QString &meetingID)
{
    return changed(meetings, meetingID, true);
}

RowChanges DecisionBook::changed(const QList<Meeting> &meetings, const QString &meetingID, bool fieldsOnly)
{
    // The list shown shares the cache's rows: let go of it first, or the edit copies them all.
    const bool wasSorted = m_sorted.constData() == m_cache.items().constData();
    if (wasSorted)
        m_sorted = {};
    // keep() leaves the date alone, so the fields-only path sets it here; otherwise a meeting that
    // was moved would sort by its old date.
    const RowChanges changes = fieldsOnly ? m_cache.fieldsChanged(meetings,
                                   meetingID,
                                   &ActionBook::noteStamps,
                                   [](DecisionItem &item, const Meeting &meeting) {
                                       keep(item, meeting);
                                       item.meetingDate = meeting.date;
                                   })
                                          : m_cache.meetingChanged(meetings, meetingID, &ActionBook::noteStamps);
    // The store's meetings stay newest first, and so do their decisions: no need to look again.
    if (wasSorted && !changes.reordered) {
        // Sharing the buffer again is what makes the pointer test succeed on the next change.
        m_sorted = m_cache.items();
        return changes;
    }
    return sortFromCache(changes);
}

RowChanges DecisionBook::sortFromCache(RowChanges changes)
{
    const QList<DecisionItem> &items = m_cache.items();
    // The meetings come newest first already, unless a caller handed them in another order.
    if (std::is_sorted(items.cbegin(), items.cend(), newerFirst)) {
        m_sorted = items;
        return changes;
    }
    QList<DecisionItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), newerFirst);
    // Compared before m_sorted is replaced, since the cache reports on its own order and not on
    // the one shown.
    if (sorted != m_sorted)
        changes.reordered = true;
    m_sorted = std::move(sorted);
    return changes;
}

void DecisionBook::keep(DecisionItem &item, const Meeting &meeting)
{
    item.meetingID = meeting.id;
    item.meetingTitle = meeting.title;
    item.folderName = meeting.folderName;
    KeptText::keep(item.text);
}

QList<DecisionItem> DecisionBook::parse(const Meeting &meeting)
{
    QList<DecisionItem> found;
    const std::optional<QString> notes
        = FileIO::textOrNone(MeetingFolder::path(meeting.folder, MeetingFolder::notesFile));
    if (!notes)
        return found;
    const QStringList lines = notes->split(QLatin1Char('\n'));
    bool inSection = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = TextKit::trimSpacesAndTabs(lines[index]);
        if (line.startsWith(QLatin1Char('#'))) {
            // Each line starting with "#" opens or closes the section, so a sub-heading such as
            // "### Details" ends it unless it also begins with "decision".
            inSection = isDecisionsHeading(line);
            continue;
        }
        if (!inSection)
            continue;
        const bool bullet = line.startsWith(QLatin1StringView("- ")) || line.startsWith(QLatin1StringView("* "));
        if (!bullet || line.startsWith(QLatin1StringView("- [")))
            continue;
        const QString text = MarkdownText::plain(line.mid(2));
        if (text.isEmpty())
            continue;
        found.append(DecisionItem{
            .meetingID = meeting.id,
            .meetingTitle = meeting.title,
            .meetingDate = meeting.date,
            .folderName = meeting.folderName,
            .text = text,
            .line = int(index),
        });
    }
    return found;
}
