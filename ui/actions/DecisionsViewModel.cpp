#include "ui/actions/DecisionsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "Core/store/DecisionsDigest.h"
#include "Core/store/DigestText.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/OffThread.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ShortDate.h"

#include <memory>
#include <utility>

DecisionsViewModel::DecisionsViewModel(QObject *parent)
    : DecisionsViewModel(MeetingStore::shared(), Clock::shared(), parent)
{
}

DecisionsViewModel::DecisionsViewModel(MeetingStore &store, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_clock(&clock)
    , m_rows(this)
    , m_projects(this)
{
    m_rows.setColorOf([this](const QString &project) { return projectColor(project); });
    connectStore();
    derive();
    deriveChoices();
}

DecisionsViewModel::~DecisionsViewModel()
{
    // A pass still running is of no one now.
    ++*m_latest;
}

void DecisionsViewModel::connectStore()
{
    connect(m_store, &MeetingStore::decisionRowsChanged, this, &DecisionsViewModel::onDecisionRows);
    connect(m_store, &MeetingStore::meetingRowsChanged, this, &DecisionsViewModel::onMeetingRows);
    connect(m_store, &MeetingStore::foldersChanged, this, [this] {
        const bool showFilter = m_store->folders().size() >= 2;
        deriveChoices();
        if (showFilter == m_showFilter)
            return;
        m_showFilter = showFilter;
        Q_EMIT derivedChanged();
    });
    connect(m_store, &MeetingStore::folderColorsChanged, this, [this] {
        m_rows.refreshColors();
        deriveChoices();
        Q_EMIT derivedChanged();
    });
}

void DecisionsViewModel::setFolder(const std::optional<QString> &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
    derive();
    deriveChoices();
}

void DecisionsViewModel::setFolderText(const QString &folder)
{
    setFolder(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
}

bool DecisionsViewModel::folderHasColor() const
{
    return projectColor(m_folder).has_value();
}

QColor DecisionsViewModel::folderColor() const
{
    return projectColor(m_folder).value_or(QColor());
}

void DecisionsViewModel::setShowAll(bool showAll)
{
    if (showAll == m_showAll)
        return;
    m_showAll = showAll;
    Q_EMIT showAllChanged();
    derive();
}

void DecisionsViewModel::setShowPicker(bool showPicker)
{
    if (showPicker == m_showPicker)
        return;
    m_showPicker = showPicker;
    Q_EMIT showPickerChanged();
}

void DecisionsViewModel::setPickerQuery(const QString &query)
{
    if (query == m_pickerQuery)
        return;
    m_pickerQuery = query;
    Q_EMIT pickerQueryChanged();
    deriveChoices();
}

void DecisionsViewModel::lookAhead()
{
    m_look.ahead(m_store);
}

void DecisionsViewModel::appeared()
{
    m_look.drawn(m_store);
}

void DecisionsViewModel::choose(const QString &project)
{
    setFolderText(project);
    setShowPicker(false);
    setPickerQuery(QString());
}

QStringList DecisionsViewModel::matchingProjects(const QStringList &projects, const QString &query)
{
    const QString folded = TextKit::fold(TextKit::trimSpacesAndTabs(query));
    if (folded.isEmpty())
        return projects;
    QStringList out;
    for (const QString &project : projects) {
        if (TextKit::fold(project).contains(folded))
            out.append(project);
    }
    return out;
}

std::optional<QColor> DecisionsViewModel::projectColor(const std::optional<QString> &project) const
{
    if (!project || !m_store)
        return std::nullopt;
    const auto entry = m_store->folderColors().constFind(*project);
    if (entry == m_store->folderColors().constEnd())
        return std::nullopt;
    const std::optional<FolderColor> known = folderColorFromRaw(*entry);
    if (!known)
        return std::nullopt;
    return color(*known);
}

namespace {

// The local calendar day of a meeting: a date kept in local time holds it without a zone look-up.
QDate localDay(const QDateTime &date)
{
    return date.timeSpec() == Qt::LocalTime ? date.date() : DigestText::localDay(date);
}

qint64 monthOf(const QDateTime &date)
{
    const QDate day = localDay(date);
    return day.isValid() ? qint64(day.year()) * 12 + day.month() : 0;
}

} // namespace

namespace {

qsizetype s_offThreadFrom = 4096;

// Items of one meeting share its id's text; other ids are compared.
bool sameID(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The first rows shown at once of a list made on a worker: more than a window holds.
constexpr qsizetype s_firstRows = 48;

std::atomic<quint64> s_workerPasses{0};

} // namespace

qsizetype DecisionsViewModel::setOffThreadFromForTests(qsizetype decisions)
{
    return std::exchange(s_offThreadFrom, decisions);
}

quint64 DecisionsViewModel::workerPassesForTests()
{
    return s_workerPasses.load();
}

DecisionsViewModel::Derived DecisionsViewModel::lines(const QList<DecisionItem> &all,
    const QList<Meeting> &meetings,
    const std::optional<QString> &folder,
    bool showAll,
    qint64 cutoff,
    qsizetype firstRows,
    const std::function<bool()> &stale)
{
    Derived out;
    if (firstRows < 0) {
        out.runs.build(all);
        out.hasRuns = true;
    }
    DigestText::EpochMSecs epoch;

    // The decisions run meeting by meeting in the meetings' order: each meeting is found by
    // walking the two lists side by side, and by its id only where they part.
    QHash<QString, qsizetype> meetingAt;
    qsizetype next = 0;
    const auto meetingOf = [&](const QString &id) -> const Meeting * {
        // A few meetings without decisions are stepped over; past them, the ids are looked up.
        for (qsizetype at = next; at < meetings.size() && at < next + 64; ++at) {
            if (meetings.at(at).id == id) {
                next = at + 1;
                return &meetings.at(at);
            }
        }
        if (meetingAt.isEmpty()) {
            meetingAt.reserve(meetings.size());
            for (qsizetype i = meetings.size() - 1; i >= 0; --i)
                meetingAt.insert(meetings.at(i).id, i);
        }
        const auto found = meetingAt.constFind(id);
        if (found == meetingAt.cend())
            return nullptr;
        next = *found + 1;
        return &meetings.at(*found);
    };

    // Blocks by month, in the order each month first appears. The meetings come newest first,
    // so a month's cards follow one another and go straight into the rows; should a month come
    // back after another, the rows are split into blocks and the rest gathered into them.
    struct Block {
        DecisionLine header;
        QList<DecisionLine> cards;
    };
    QList<DecisionLine> &rows = out.rows;
    QList<Block> blocks;
    QHash<qint64, qsizetype> blockOf;
    bool inOrder = true;
    qint64 lastMonth = -1;
    const auto header = [](const Meeting &meeting, qint64 month) {
        DecisionLine line;
        line.isMonth = true;
        line.key = QStringLiteral("M:") + QString::number(month);
        line.date = meeting.date;
        return line;
    };
    // Asked every so many meetings: a look costs an atomic load and a call.
    constexpr qsizetype staleEvery = 256;
    qsizetype untilLook = staleEvery;
    for (qsizetype i = 0; i < all.size();) {
        if (stale && --untilLook == 0) {
            untilLook = staleEvery;
            if (stale())
                return Derived{};
        }
        qsizetype end = i + 1;
        while (end < all.size() && sameID(all.at(end).meetingID, all.at(i).meetingID))
            ++end;
        const qsizetype start = i;
        const qsizetype count = end - i;
        i = end;
        const Meeting *meeting = meetingOf(all.at(start).meetingID);
        if (!meeting || (folder && meeting->folderName != folder))
            continue;
        // The first rows of every decision leave the older ones to the worker's count.
        if (firstRows < 0 || !showAll) {
            const bool recent = meeting->date.isValid() && epoch(meeting->date) >= cutoff;
            // The meetings come newest first: past the first older one, the first rows of the
            // recent ones are all there (a worker counts the older ones).
            if (!recent && firstRows >= 0)
                return out;
            if (!recent)
                ++out.older;
            if (!recent && !showAll)
                continue;
        }
        const qint64 month = monthOf(meeting->date);
        if (inOrder && month != lastMonth && blockOf.contains(month)) {
            // The rows made so far are not the list's first ones.
            if (firstRows >= 0)
                return Derived{};
            inOrder = false;
            for (DecisionLine &line : rows) {
                if (line.isMonth)
                    blocks.append(Block{std::move(line), {}});
                else
                    blocks.last().cards.append(std::move(line));
            }
            rows.clear();
        }
        // Blocks take later cards at their end, so rows made in order are the list's first ones.
        if (firstRows >= 0 && rows.size() >= firstRows)
            return out;
        ++out.shown;
        DecisionLine card;
        card.key = meeting->id;
        card.date = meeting->date;
        card.title = meeting->title;
        card.folderName = meeting->folderName.value_or(QString());
        card.decisions.reserve(count);
        for (qsizetype k = start; k < start + count; ++k)
            card.decisions.append(all.at(k).text);
        if (inOrder) {
            if (month != lastMonth) {
                blockOf.insert(month, blockOf.size());
                rows.append(header(*meeting, month));
            }
            lastMonth = month;
            rows.append(std::move(card));
            continue;
        }
        auto block = blockOf.constFind(month);
        if (block == blockOf.cend()) {
            block = blockOf.insert(month, blocks.size());
            blocks.append(Block{header(*meeting, month), {}});
        }
        blocks[*block].cards.append(std::move(card));
    }
    if (!inOrder) {
        rows.reserve(out.shown + blocks.size());
        for (Block &block : blocks) {
            rows.append(std::move(block.header));
            rows.append(std::move(block.cards));
        }
    }
    if (all.isEmpty())
        rows.clear();
    // The first rows of every decision have not counted the older ones.
    out.complete = firstRows < 0 || !showAll;
    return out;
}

void DecisionsViewModel::derive(bool fresh)
{
    if (!m_store)
        return;
    const QList<DecisionItem> &all = m_store->decisions();
    const qint64 cutoff = DigestText::EpochMSecs()(DecisionsDigest::recentCutoff(m_clock->now()));
    // Whatever a worker makes now is of another list: a pass running stops.
    const quint64 asked = ++m_asked;
    m_latest->store(asked, std::memory_order_relaxed);
    m_hasDecisions = !all.isEmpty();
    m_showFilter = m_store->folders().size() >= 2;
    if (all.size() < s_offThreadFrom) {
        m_pending = false;
        m_pendingFirst = false;
        take(lines(all, m_store->meetings(), m_folder, m_showAll, cutoff, -1));
        return;
    }
    // A big list: the first rows at once when the list shown is of another filter (or still
    // those first rows), the whole list and its counts from a worker, inserted after them.
    m_runsValid = false;
    if (fresh || m_pendingFirst) {
        Derived first = lines(all, m_store->meetings(), m_folder, m_showAll, cutoff, s_firstRows);
        if (first.complete) {
            m_pending = false;
            m_runs.build(all);
            m_runsValid = true;
            m_pendingFirst = false;
            take(std::move(first));
            return;
        }
        m_rows.apply(std::move(first.rows));
        m_shownGroups = int(first.shown);
        m_olderCount = 0; // counted by the worker
        m_pendingFirst = true;
        Q_EMIT derivedChanged();
    }
    m_pending = true;
    // A pass running now ends first; the next one takes this request.
    if (!m_working)
        work();
}

void DecisionsViewModel::work()
{
    if (!m_store) {
        m_pending = false;
        return;
    }
    m_working = true;
    const quint64 asked = m_asked;
    const qint64 cutoff = DigestText::EpochMSecs()(DecisionsDigest::recentCutoff(m_clock->now()));
    offThread(
        this,
        [all = m_store->decisions(),
            meetings = m_store->meetings(),
            folder = m_folder,
            showAll = m_showAll,
            cutoff,
            stale = [latest = m_latest, asked] { return latest->load(std::memory_order_relaxed) != asked; }] {
            // A request made while this waited for a thread is the next pass's.
            if (stale())
                return std::shared_ptr<Derived>();
            s_workerPasses.fetch_add(1, std::memory_order_relaxed);
            Derived made = lines(all, meetings, folder, showAll, cutoff, -1, stale);
            return stale() ? std::shared_ptr<Derived>() : std::make_shared<Derived>(std::move(made));
        },
        [this, asked](const std::shared_ptr<Derived> &made) {
            m_working = false;
            if (asked == m_asked && made) {
                m_pending = false;
                take(std::move(*made));
            } else if (m_pending) {
                work();
            }
        });
}

void DecisionsViewModel::take(Derived derived)
{
    if (derived.hasRuns) {
        m_runs = std::move(derived.runs);
        m_runsValid = true;
    }
    if (m_pendingFirst)
        m_rows.extend(std::move(derived.rows));
    else
        m_rows.apply(std::move(derived.rows));
    m_pendingFirst = false;
    m_shownGroups = int(derived.shown);
    m_olderCount = int(derived.older);
    Q_EMIT derivedChanged();
}

qsizetype DecisionsViewModel::cardRow(const QString &meetingID) const
{
    const QList<DecisionLine> &lines = m_rows.lines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines.at(i).isMonth && lines.at(i).key == meetingID)
            return i;
    return -1;
}

bool DecisionsViewModel::patchCard(const QString &meetingID)
{
    const qsizetype row = cardRow(meetingID);
    const Meeting *meeting = nullptr;
    for (const Meeting &candidate : m_store->meetings()) {
        if (candidate.id == meetingID) {
            meeting = &candidate;
            break;
        }
    }
    if (row < 0) {
        // Not shown: an older card while only the recent ones are, or one of another project,
        // unless it has just moved into the one chosen.
        return !(m_folder && meeting && meeting->folderName == m_folder);
    }
    if (!meeting || (m_folder && meeting->folderName != m_folder) || meeting->date != m_rows.lines().at(row).date)
        return false;
    DecisionLine card = m_rows.lines().at(row);
    card.title = meeting->title;
    card.folderName = meeting->folderName.value_or(QString());
    const QList<DecisionItem> &all = m_store->decisions();
    if (!m_runsValid)
        return false;
    const auto [start, count] = m_runs.runOf(meetingID);
    if (count == 0)
        return false;
    card.decisions.clear();
    for (qsizetype i = start; i < start + count; ++i)
        card.decisions.append(all.at(i).text);
    m_rows.replaceRow(row, std::move(card));
    return true;
}

void DecisionsViewModel::onDecisionRows(const RowChanges &changes)
{
    if (!m_store)
        return;
    // The same decisions in the same places: the cards of the meetings named are made again (a
    // few of them; past that, the list is).
    bool patched
        = changes.added.isEmpty() && changes.removed.isEmpty() && !changes.reordered && changes.changed.size() <= 64;
    if (patched) {
        const QSet<QString> touched = MeetingRuns<DecisionItem>::meetingsOf(changes);
        for (auto it = touched.cbegin(); patched && it != touched.cend(); ++it)
            patched = patchCard(*it);
    }
    // The list a worker is making is of the store as it was: it is asked again.
    if (!patched || m_pending)
        derive(false);
}

void DecisionsViewModel::onMeetingRows(const RowChanges &changes)
{
    if (!m_store)
        return;
    bool patched
        = changes.added.isEmpty() && changes.removed.isEmpty() && !changes.reordered && changes.changed.size() <= 64;
    for (qsizetype i = 0; patched && i < changes.changed.size(); ++i)
        patched = patchCard(changes.changed.at(i));
    // The list a worker is making is of the store as it was: it is asked again.
    if (!patched || m_pending)
        derive(false);
}

void DecisionsViewModel::deriveChoices()
{
    if (!m_store)
        return;
    QList<ProjectChoicesModel::Choice> choices;
    choices.append({QString(), tr("Tutti i progetti"), false, QColor(), !m_folder.has_value()});
    for (const QString &project : matchingProjects(m_store->folders(), m_pickerQuery)) {
        const std::optional<QColor> c = projectColor(project);
        choices.append({project, project, c.has_value(), c.value_or(QColor()), m_folder == project});
    }
    m_projects.setChoices(std::move(choices));
}
