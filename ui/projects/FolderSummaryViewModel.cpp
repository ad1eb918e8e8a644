#include "ui/projects/FolderSummaryViewModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProjectFiles.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/actions/ActionGrouping.h"
#include "ui/actions/OffThread.h"

#include <algorithm>

namespace {

class UserProfileContext final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
};

} // namespace

// The AI requests outlive the page: the store and the settings are the application's, and the
// page is reached only through a pointer that tells whether it is still there.
struct FolderSummaryTasks {
    static QCoro::Task<void> synthesis(QPointer<FolderSummaryViewModel> page,
        AIService service,
        AIProvider provider,
        QString model,
        QString key,
        QString system,
        QFuture<MeetingStore::ProjectDigest> digested,
        QString folder)
    {
        // The project's digest is made on a worker; its signature is taken before the request.
        const MeetingStore::ProjectDigest digest = co_await digested;
        const QString sig = digest.sig;
        const QString user = QStringLiteral("PROGETTO: ") + folder + QStringLiteral("\n\n") + digest.context;
        const AIService::Result result = co_await service.reply(provider, model, key, system, user);
        if (result) {
            const QString text = TextKit::trimWhitespaceAndNewlines(result->text);
            MeetingStore::saveProjectSynthesis(folder, text, sig);
            if (page) {
                page->m_synthesis = text;
                page->m_synthesisStale = false;
            }
        } else if (page && result.error().kind != AIService::AIError::Kind::cancelled) {
            const QString message = result.error().message();
            page->m_synthError = message.isEmpty()
                ? FolderSummaryViewModel::tr("Non è stato possibile generare la sintesi.")
                : message;
            page->m_synthRemedy = int(result.error().remedy());
        }
        if (page) {
            page->m_generating = false;
            Q_EMIT page->synthesisChanged();
        }
    }

    static QCoro::Task<void> changes(QPointer<FolderSummaryViewModel> page,
        AIService service,
        AIProvider provider,
        QString model,
        QString key,
        QString system,
        QString user)
    {
        const AIService::Result result = co_await service.reply(provider, model, key, system, user);
        if (!page)
            co_return;
        if (result) {
            page->m_changes = result->text;
        } else if (result.error().kind != AIService::AIError::Kind::cancelled) {
            page->m_changesError = result.error().message();
            page->m_changesRemedy = int(result.error().remedy());
        }
        page->m_changesLoading = false;
        Q_EMIT page->changesChanged();
    }
};

namespace {

QStringView meetingOf(const QString &rowID)
{
    return MeetingRuns<ActionItem>::meetingOf(rowID);
}

// Whether two of the store's texts are the same: mostly one shared text, told by its address
// without reading it; `byAddress` takes no other as the same.
bool sameText(const QString &a, const QString &b, bool byAddress = false)
{
    return a.constData() == b.constData() || (!byAddress && a == b);
}

// The due order of the open actions: earliest first, undated last, ties in the store's order.
std::pair<qint64, qint64> dueKey(const QList<ActionItem> &all, qint32 at)
{
    return {all.at(at).sortKeys().dueMSecs, at};
}

// Projects of this many meetings have their actions and decisions made on a worker: their
// sections start below the first screen of meetings.
qsizetype s_offThreadFrom = 256;

// For each of the store's meetings, its place among the project's; empty when the two lists do
// not run in the same order. With `byAddress`, a meeting is told by the address of its id's text
// alone.
std::vector<qint32> projectPlaces(const QList<Meeting> &all, const QList<Meeting> &project, bool byAddress)
{
    // Both lists run in the store's order: one walk, no look-ups. Another order gives nothing.
    std::vector<qint32> places(size_t(all.size()), -1);
    qsizetype next = 0;
    for (qsizetype i = 0; i < all.size() && next < project.size(); ++i) {
        if (sameText(all.at(i).id, project.at(next).id, byAddress)) {
            places[size_t(i)] = qint32(next);
            ++next;
        }
    }
    if (next != project.size())
        return {};
    return places;
}

// Calls onRun(first, end, place) for each run [first, end) of the items of one of the project's
// meetings, in the list's order; false when the list does not run in the order of the store's
// meetings (nothing or part of it was walked).
template <typename Item, typename OnRun>
bool forProjectRuns(
    const QList<Meeting> &all, const QList<Meeting> &project, const QList<Item> &items, OnRun onRun, bool byAddress)
{
    // The store's items run meeting by meeting in the order of its meetings: a cursor over
    // those finds each run's meeting. Items in another order leave it to the caller.
    if (project.isEmpty())
        return true;
    const std::vector<qint32> places = projectPlaces(all, project, byAddress);
    if (places.empty())
        return false;
    qsizetype cursor = -1;
    for (qsizetype i = 0; i < items.size();) {
        const QString &meeting = items.at(i).meetingID;
        do
            ++cursor;
        while (cursor < all.size() && !sameText(all.at(cursor).id, meeting, byAddress));
        if (cursor >= all.size())
            return false;
        qsizetype end = i + 1;
        while (end < items.size() && sameText(items.at(end).meetingID, all.at(cursor).id, byAddress))
            ++end;
        if (const qint32 place = places[size_t(cursor)]; place >= 0)
            onRun(i, end, place);
        i = end;
    }
    return true;
}

// The positions of the project's open actions in the store's list, in the due order.
std::vector<qint32> openActionsOf(
    const QList<Meeting> &all, const QList<Meeting> &project, const QList<ActionItem> &actions)
{
    std::vector<ActionGrouping::SortKey> open;
    const auto take = [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i)
            if (!actions.at(i).done)
                open.push_back({actions.at(i).sortKeys().dueMSecs, 0, i});
    };
    bool walked = false;
    for (const bool byAddress : {true, false}) {
        walked = forProjectRuns(
            all,
            project,
            actions,
            [&](qsizetype first, qsizetype end, qint32) { take(first, end); },
            byAddress);
        if (walked)
            break;
        open.clear();
    }
    if (!walked) {
        // The store's list runs meeting by meeting: one look-up per run.
        QSet<QString> ids;
        ids.reserve(project.size());
        for (const Meeting &meeting : project)
            ids.insert(meeting.id);
        const QString *lastMeeting = nullptr;
        bool inProject = false;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const ActionItem &action = actions.at(i);
            if (!lastMeeting || action.meetingID.constData() != lastMeeting->constData()) {
                lastMeeting = &action.meetingID;
                inProject = ids.contains(action.meetingID);
            }
            if (inProject)
                take(i, i + 1);
        }
    }
    // Undated actions carry the distant future as their key, so they come last.
    ActionGrouping::sortKeys(open);
    std::vector<qint32> out;
    out.reserve(open.size());
    for (const ActionGrouping::SortKey &key : open)
        out.push_back(qint32(key.at));
    return out;
}

// The project's decision cards, one a meeting in the store's order, and how many decisions
// they hold.
QList<ProjectPageRow> decisionCardsOf(
    const QList<Meeting> &all, const QList<Meeting> &project, const QList<DecisionItem> &decisions, int &count)
{
    // The cards show the meetings as the store lists them now, one card a meeting.
    QList<ProjectPageRow> rows;
    count = 0;
    const auto card = [&](const Meeting &meeting, const DecisionItem &first, qsizetype texts) {
        ProjectPageRow row;
        row.kind = ProjectPageRow::Kind::decisions;
        row.section = ProjectPageRow::Section::decisions;
        row.key = meeting.id;
        row.group = ProjectDecisionGroup{meeting.id, meeting.title, meeting.date, {}};
        row.group.texts.reserve(texts);
        row.group.texts.append(first.text);
        rows.append(std::move(row));
    };
    const auto group = [&](qsizetype first, qsizetype end, qint32 place) {
        card(project.at(place), decisions.at(first), end - first);
        QStringList &texts = rows.last().group.texts;
        for (qsizetype i = first + 1; i < end; ++i)
            texts.append(decisions.at(i).text);
        count += int(end - first);
    };
    for (const bool byAddress : {true, false}) {
        if (forProjectRuns(all, project, decisions, group, byAddress))
            return rows;
        rows.clear();
        count = 0;
    }
    QHash<QString, const Meeting *> meetingOfID;
    meetingOfID.reserve(project.size());
    for (const Meeting &meeting : project)
        meetingOfID.insert(meeting.id, &meeting);
    QHash<QString, qsizetype> rowOf;
    const QString *lastMeeting = nullptr;
    const Meeting *meeting = nullptr;
    for (const DecisionItem &decision : decisions) {
        if (!lastMeeting || decision.meetingID.constData() != lastMeeting->constData()) {
            lastMeeting = &decision.meetingID;
            meeting = meetingOfID.value(decision.meetingID);
        }
        if (!meeting)
            continue;
        ++count;
        const auto found = rowOf.constFind(decision.meetingID);
        if (found != rowOf.constEnd()) {
            rows[*found].group.texts.append(decision.text);
            continue;
        }
        rowOf.insert(decision.meetingID, rows.size());
        card(*meeting, decision, 1);
    }
    return rows;
}

} // namespace

struct FolderSummaryViewModel::Sections {
    std::vector<qint32> open;
    QList<ProjectPageRow> actions;
    QList<ProjectPageRow> decisions;
    int decisionCount = 0;
    MeetingRuns<ActionItem> runs;
};

qsizetype FolderSummaryViewModel::setOffThreadFromForTests(qsizetype meetings)
{
    return std::exchange(s_offThreadFrom, meetings);
}

FolderSummaryViewModel::FolderSummaryViewModel(QObject *parent)
    : FolderSummaryViewModel(Services{}, parent)
{
}

FolderSummaryViewModel::FolderSummaryViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    MeetingStore &shared = store();
    m_rows.setStore(&shared);
    // Only the rows that changed are looked at: a tick elsewhere in the library costs nothing.
    connect(&shared, &MeetingStore::meetingRowsChanged, this, &FolderSummaryViewModel::onMeetingRows);
    connect(&shared, &MeetingStore::actionRowsChanged, this, &FolderSummaryViewModel::onActionRows);
    connect(&shared, &MeetingStore::decisionRowsChanged, this, &FolderSummaryViewModel::onDecisionRows);
    connect(&shared, &MeetingStore::folderColorsChanged, this, &FolderSummaryViewModel::recomputeTint);
    connect(&ThemeManager::shared(), &ThemeManager::coloursChanged, this, &FolderSummaryViewModel::recomputeTint);
    connect(&ai(), &AIManager::providerChanged, this, &FolderSummaryViewModel::changesChanged);
}

FolderSummaryViewModel::~FolderSummaryViewModel() = default;

MeetingStore &FolderSummaryViewModel::store() const
{
    return m_services.store ? *m_services.store : MeetingStore::shared();
}

const QSet<QString> &FolderSummaryViewModel::ids() const
{
    // Made when a change of the store first asks, not while the page opens.
    if (!m_ids) {
        QSet<QString> ids;
        ids.reserve(m_meetings.size());
        for (const Meeting &meeting : m_meetings)
            ids.insert(meeting.id);
        m_ids = std::move(ids);
    }
    return *m_ids;
}

AIManager &FolderSummaryViewModel::ai() const
{
    return m_services.ai ? *m_services.ai : AIManager::shared();
}

QString FolderSummaryViewModel::profileDirective() const
{
    static const UserProfileContext user;
    return AIService::aiProfileDirective(m_services.profile ? *m_services.profile : user, false);
}

void FolderSummaryViewModel::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT folderChanged();
    recompute();
    loadAutoNames();
}

void FolderSummaryViewModel::appear()
{
    loadSynthesis();
    loadTerms();
}

void FolderSummaryViewModel::ensureRuns()
{
    if (m_runsBuilt)
        return;
    m_actionRuns.build(store().actions());
    m_runsBuilt = true;
}

void FolderSummaryViewModel::reloadNotes()
{
    // What the reread changes is placed from where the actions stood before it; a worker still
    // making the sections brings the runs with them, and a change before then asks it again.
    if (!m_sectionsPending)
        ensureRuns();
    m_look.drawn(&store());
}

void FolderSummaryViewModel::lookAhead()
{
    // Only while a worker makes the sections: it brings the runs from before the reread with
    // it, where otherwise they would be made here, before the page's first frame.
    if (m_sectionsPending)
        m_look.ahead(&store());
}

QString FolderSummaryViewModel::dateText(const QDateTime &date)
{
    return DateText::format(date, QStringLiteral("d MMM yyyy"));
}

void FolderSummaryViewModel::recompute()
{
    QList<ProjectPageRow> meetings;
    recomputeMeetings(meetings);
    if (worthAWorker()) {
        // The meetings fill the first screen; the sections below them come from the worker.
        m_open.clear();
        m_runsBuilt = false;
        m_decisionCount = 0;
        m_rows.reset(std::move(meetings), {}, {});
        askSections();
    } else {
        // Whatever a worker makes now is of another list.
        ++m_sectionsAsked;
        m_sectionsPending = false;
        QList<ProjectPageRow> actions;
        QList<ProjectPageRow> decisions;
        recomputeActions(actions);
        recomputeDecisions(decisions);
        m_rows.reset(std::move(meetings), std::move(actions), std::move(decisions));
    }
    Q_EMIT listsChanged();
    recomputeTint();
}

bool FolderSummaryViewModel::worthAWorker() const
{
    return m_meetings.size() >= s_offThreadFrom;
}

void FolderSummaryViewModel::askSections()
{
    // The lists are shared with the worker, not copied; the last asked for wins. Positions it
    // gives are into the list it read: every change that moves one asks again.
    const quint64 asked = ++m_sectionsAsked;
    m_sectionsPending = true;
    offThread(
        this,
        [all = store().meetings(), project = m_meetings, actions = store().actions(), decisions = store().decisions()] {
            auto made = std::make_shared<Sections>();
            made->open = openActionsOf(all, project, actions);
            made->actions.reserve(qsizetype(made->open.size()));
            for (const qint32 at : made->open)
                made->actions.append(actionRow(actions.at(at), at));
            made->decisions = decisionCardsOf(all, project, decisions, made->decisionCount);
            made->runs.build(actions);
            return made;
        },
        [this, asked](const std::shared_ptr<Sections> &made) {
            if (asked == m_sectionsAsked)
                takeSections(*made);
        });
}

void FolderSummaryViewModel::takeSections(Sections &sections)
{
    // Inserted below the meetings: the rows shown keep their delegates.
    m_sectionsPending = false;
    m_open = std::move(sections.open);
    m_decisionCount = sections.decisionCount;
    // Of the list the store holds now: a change that moved its rows would have asked again.
    m_actionRuns = std::move(sections.runs);
    m_runsBuilt = true;
    m_rows.setSection(ProjectPageRow::Section::actions, std::move(sections.actions));
    m_rows.setSection(ProjectPageRow::Section::decisions, std::move(sections.decisions));
    Q_EMIT listsChanged();
}

void FolderSummaryViewModel::recomputeTint()
{
    QColor tint = ThemeManager::shared().accent();
    if (const auto named = folderColorFromRaw(store().folderColors().value(m_folder)))
        tint = color(*named);
    if (tint == m_tint)
        return;
    m_tint = tint;
    Q_EMIT listsChanged();
}

bool FolderSummaryViewModel::recomputeMeetings(QList<ProjectPageRow> &rows)
{
    // The store lists its meetings newest first; the project's keep that order.
    QList<Meeting> meetings;
    if (!m_folder.isEmpty()) {
        for (const Meeting &meeting : store().meetings()) {
            if (meeting.folderName != m_folder)
                continue;
            meetings.append(meeting);
            ProjectPageRow row;
            row.kind = ProjectPageRow::Kind::meeting;
            row.section = ProjectPageRow::Section::meetings;
            row.key = meeting.id;
            rows.append(std::move(row));
        }
    }
    // The same meetings in the same order, or the actions are placed again.
    const bool changed = !std::equal(meetings.cbegin(),
        meetings.cend(),
        m_meetings.cbegin(),
        m_meetings.cend(),
        [](const Meeting &a, const Meeting &b) { return sameText(a.id, b.id); });
    m_meetings = std::move(meetings);
    m_ids.reset();
    return changed;
}

bool FolderSummaryViewModel::refreshMeetings()
{
    QList<ProjectPageRow> rows;
    const bool changed = recomputeMeetings(rows);
    m_rows.setSection(ProjectPageRow::Section::meetings, std::move(rows));
    Q_EMIT listsChanged();
    return changed;
}

ProjectPageRow FolderSummaryViewModel::actionRow(const ActionItem &action, qint32 at)
{
    ProjectPageRow row;
    row.kind = ProjectPageRow::Kind::action;
    row.section = ProjectPageRow::Section::actions;
    row.key = action.id();
    row.at = at;
    return row;
}

void FolderSummaryViewModel::recomputeActions(QList<ProjectPageRow> &rows)
{
    const QList<ActionItem> &all = store().actions();
    // Where each meeting's actions stand is needed by the first change, not by the page.
    m_runsBuilt = false;
    m_open = openActionsOf(store().meetings(), m_meetings, all);
    rows.reserve(qsizetype(m_open.size()));
    for (const qint32 at : m_open)
        rows.append(actionRow(all.at(at), at));
}

void FolderSummaryViewModel::refreshActions()
{
    QList<ProjectPageRow> rows;
    recomputeActions(rows);
    // A change of the store's list: the next may well be another.
    ensureRuns();
    m_rows.setSection(ProjectPageRow::Section::actions, std::move(rows));
    Q_EMIT listsChanged();
}

void FolderSummaryViewModel::recomputeDecisions(QList<ProjectPageRow> &rows)
{
    rows = decisionCardsOf(store().meetings(), m_meetings, store().decisions(), m_decisionCount);
}

void FolderSummaryViewModel::refreshDecisions()
{
    QList<ProjectPageRow> rows;
    recomputeDecisions(rows);
    m_rows.setSection(ProjectPageRow::Section::decisions, std::move(rows));
    Q_EMIT listsChanged();
}

bool FolderSummaryViewModel::touchesProject(const RowChanges &changes) const
{
    const QSet<QString> &project = ids();
    for (const QStringList *named : {&changes.added, &changes.changed, &changes.removed}) {
        for (const QString &id : *named) {
            if (project.contains(meetingOf(id).toString()))
                return true;
        }
    }
    return false;
}

bool FolderSummaryViewModel::touchesProjectMeetings(const RowChanges &changes) const
{
    if (changes.reordered || touchesProject(changes))
        return true;
    // A meeting that came, or one that changed, may now be the project's.
    QSet<QString> others(changes.added.cbegin(), changes.added.cend());
    for (const QString &id : changes.changed)
        others.insert(id);
    if (others.isEmpty())
        return false;
    for (const Meeting &meeting : store().meetings())
        if (others.contains(meeting.id) && meeting.folderName == m_folder)
            return true;
    return false;
}

void FolderSummaryViewModel::onMeetingRows(const RowChanges &changes)
{
    // A meeting that joined or left the project, or one of its meetings that changed, changes
    // the rows that show it; the actions and decisions follow their own signals otherwise.
    if (!touchesProjectMeetings(changes))
        return;
    if (m_sectionsPending) {
        refreshMeetings();
        askSections();
    } else {
        if (refreshMeetings())
            refreshActions();
        refreshDecisions();
    }
    loadAutoNames();
}

void FolderSummaryViewModel::onActionRows(const RowChanges &changes)
{
    // Past this many rows, making the section again costs less than placing each.
    constexpr qsizetype limit = 64;
    const QList<ActionItem> &all = store().actions();
    if (m_sectionsPending) {
        // Nothing of the section is shown yet: the worker reads the list again when a position
        // it gives may have moved, or one of the project's actions changed.
        if (!changes.added.isEmpty() || !changes.removed.isEmpty() || changes.reordered || touchesProject(changes)) {
            askSections();
            loadAutoNames();
        }
        return;
    }
    if (changes.added.size() + changes.changed.size() + changes.removed.size() > limit) {
        refreshActions();
        loadAutoNames();
        return;
    }
    if (!changes.added.isEmpty() || !changes.removed.isEmpty() || changes.reordered) {
        // Rows came or went, here or elsewhere: the positions held move with them, when it is
        // known where they stood.
        if (!m_runsBuilt) {
            refreshActions();
            loadAutoNames();
            return;
        }
        const auto remap = m_actionRuns.update(all, MeetingRuns<ActionItem>::meetingsOf(changes));
        if (!remap.ok) {
            refreshActions();
            loadAutoNames();
            return;
        }
        std::vector<qint32> open;
        open.reserve(m_open.size());
        for (const qint32 at : m_open)
            if (const qint32 now = remap.to[size_t(at)]; now >= 0)
                open.push_back(now);
        m_open = std::move(open);
        m_rows.remapActions(remap.to);
        bool touched = false;
        for (const qint32 at : remap.fresh) {
            if (ids().contains(all.at(at).meetingID)) {
                patchAction(at);
                touched = true;
            }
        }
        Q_EMIT listsChanged();
        if (touched || touchesProject(changes))
            loadAutoNames();
        return;
    }
    if (!touchesProject(changes))
        return;
    for (const QString &id : changes.changed) {
        if (!ids().contains(meetingOf(id).toString()))
            continue;
        // No row came or went: the list is the one the positions were taken from. The store
        // says where the meeting's run stands; the runs are kept for the changes that move rows.
        ensureRuns();
        qsizetype at = -1;
        const auto [first, count] = store().actionRangeOf(meetingOf(id).toString());
        for (qsizetype i = first; i < first + count && at < 0; ++i)
            if (all.at(i).id() == id)
                at = i;
        if (at < 0) {
            refreshActions();
            break;
        }
        patchAction(qint32(at));
    }
    Q_EMIT listsChanged();
    // The suggestions come from the actions' owners and the profile: no owner changed, no
    // action came or went, the suggestions stay (a tick).
    if (store().actionOwnersRevision() != m_namesOwners)
        loadAutoNames();
}

void FolderSummaryViewModel::onDecisionRows(const RowChanges &changes)
{
    if (!changes.reordered && !touchesProject(changes))
        return;
    if (m_sectionsPending)
        askSections();
    else
        refreshDecisions();
}

void FolderSummaryViewModel::patchAction(qint32 at)
{
    const QList<ActionItem> &all = store().actions();
    const ActionItem &item = all.at(at);
    const auto found = std::find(m_open.begin(), m_open.end(), at);
    const qsizetype was = found == m_open.end() ? -1 : found - m_open.begin();
    const bool wasEmpty = m_open.empty();
    if (was >= 0)
        m_open.erase(found);
    qsizetype place = -1;
    if (!item.done && ids().contains(item.meetingID)) {
        const auto key = dueKey(all, at);
        // The first action that goes after this one.
        const auto after = std::partition_point(m_open.cbegin(), m_open.cend(), [&](qint32 other) {
            return dueKey(all, other) < key;
        });
        place = after - m_open.cbegin();
        m_open.insert(m_open.begin() + place, at);
    }
    if (was < 0 && place < 0)
        return;

    const qsizetype start = m_rows.sectionStart(ProjectPageRow::Section::actions);
    if (m_open.empty() || wasEmpty) {
        // The empty line comes or goes.
        QList<ProjectPageRow> rows;
        for (const qint32 open : std::as_const(m_open))
            rows.append(actionRow(all.at(open), open));
        m_rows.setSection(ProjectPageRow::Section::actions, std::move(rows));
    } else if (was >= 0 && was == place) {
        m_rows.replaceRow(start + place, actionRow(item, at));
        m_rows.refreshRow(start + place);
    } else {
        if (was >= 0)
            m_rows.removeRowAt(start + was);
        if (place >= 0)
            m_rows.insertRow(start + place, actionRow(item, at));
    }
}

QStringList FolderSummaryViewModel::meetingIDs() const
{
    QStringList out;
    for (const Meeting &meeting : m_meetings)
        out.append(meeting.id);
    return out;
}

QStringList FolderSummaryViewModel::actionIDs() const
{
    QStringList out;
    for (const ActionItem &action : openActions())
        out.append(action.id());
    return out;
}

ActionItem FolderSummaryViewModel::openAction(qsizetype index) const
{
    if (index < 0 || index >= qsizetype(m_open.size()))
        return ActionItem();
    return store().actions().value(m_open[size_t(index)]);
}

QList<ActionItem> FolderSummaryViewModel::openActions() const
{
    QList<ActionItem> out;
    out.reserve(qsizetype(m_open.size()));
    for (const qint32 at : m_open)
        out.append(store().actions().value(at));
    return out;
}

QList<ProjectDecisionGroup> FolderSummaryViewModel::groups() const
{
    QList<ProjectDecisionGroup> out;
    for (const ProjectPageRow &row : m_rows.rows())
        if (row.kind == ProjectPageRow::Kind::decisions)
            out.append(row.group);
    return out;
}

// ---- Synthesis

QFuture<MeetingStore::ProjectDigest> FolderSummaryViewModel::digestLater() const
{
    // The lists are shared with the worker, not copied.
    return QtConcurrent::run([meetings = m_meetings, decisions = store().decisions(), actions = store().actions()] {
        return ProjectKnowledge::projectDigest(meetings, decisions, actions);
    });
}

void FolderSummaryViewModel::loadSynthesis()
{
    const ProjectFiles::Syntheses stored = ProjectFiles::readSyntheses();
    const auto found = stored.constFind(m_folder);
    const quint64 check = ++m_synthesisCheck;
    if (found != stored.constEnd()) {
        m_synthesis = found->text;
        // Whether it is stale is known once the project's digest is made on a worker.
        m_checkingSynthesis = true;
        offThread(
            this,
            [meetings = m_meetings, decisions = store().decisions(), actions = store().actions()] {
                return ProjectKnowledge::projectDigest(meetings, decisions, actions);
            },
            [this, check, sig = found->sig](const MeetingStore::ProjectDigest &digest) {
                if (check != m_synthesisCheck)
                    return;
                m_synthesisStale = digest.sig != sig;
                m_checkingSynthesis = false;
                Q_EMIT synthesisChanged();
            });
    } else {
        m_synthesis.reset();
        m_checkingSynthesis = false;
    }
    Q_EMIT synthesisChanged();
}

void FolderSummaryViewModel::generateSynthesis()
{
    if (m_generating)
        return;
    AIManager &settings = ai();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!settings.hasKey(settings.provider()) || !key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(settings.provider());
        m_synthError = missing.message();
        m_synthRemedy = int(missing.remedy());
        Q_EMIT synthesisChanged();
        return;
    }
    m_generating = true;
    m_synthError.reset();
    Q_EMIT synthesisChanged();
    const QString system = AIService::projectSynthesisPrompt() + AIService::aiLanguageDirective() + profileDirective();
    m_synthStop = AIService::makeStop();
    // Named arguments only: GCC 12 destroys a temporary passed by value to a coroutine twice.
    const QPointer<FolderSummaryViewModel> page(this);
    const AIService service = AIService(m_services.aiOptions).stoppable(m_synthStop);
    const QString model = settings.model();
    const QFuture<MeetingStore::ProjectDigest> digest = digestLater();
    (void)FolderSummaryTasks::synthesis(page, service, settings.provider(), model, *key, system, digest, m_folder);
}

// ---- Changes

bool FolderSummaryViewModel::hasKey() const
{
    return ai().hasKey(ai().provider());
}

QString FolderSummaryViewModel::bodyForCompare(const Meeting &meeting)
{
    const std::optional<QString> notes = FileIO::textOrNone(meeting.folder + QStringLiteral("/notes.md"));
    QString text;
    if (notes && !TextKit::trimWhitespaceAndNewlines(*notes).isEmpty())
        text = *notes;
    else
        text = FileIO::textOrNone(meeting.folder + QStringLiteral("/transcript.txt")).value_or(QString());
    return TextKit::graphemePrefix(text, compareLength);
}

QString FolderSummaryViewModel::changesRequest(const Meeting &latest, const Meeting &previous)
{
    return QStringLiteral("RIUNIONE A — ") + previous.title + QStringLiteral(" (") + dateText(previous.date)
        + QStringLiteral("):\n\n") + bodyForCompare(previous) + QStringLiteral("\n\n---\n\nRIUNIONE B — ")
        + latest.title + QStringLiteral(" (") + dateText(latest.date) + QStringLiteral("):\n\n")
        + bodyForCompare(latest);
}

void FolderSummaryViewModel::runChanges()
{
    if (m_changesLoading || m_meetings.size() < 2)
        return;
    AIManager &settings = ai();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(settings.provider());
        m_changesError = missing.message();
        m_changesRemedy = int(missing.remedy());
        Q_EMIT changesChanged();
        return;
    }
    m_changesError.reset();
    m_changesLoading = true;
    Q_EMIT changesChanged();
    const QString user = changesRequest(m_meetings.at(0), m_meetings.at(1));
    const QString system = AIService::comparePrompt() + AIService::aiLanguageDirective();
    m_changesStop = AIService::makeStop();
    // Named arguments only: GCC 12 destroys a temporary passed by value to a coroutine twice.
    const QPointer<FolderSummaryViewModel> page(this);
    const AIService service = AIService(m_services.aiOptions).stoppable(m_changesStop);
    const QString model = settings.model();
    (void)FolderSummaryTasks::changes(page, service, settings.provider(), model, *key, system, user);
}

bool FolderSummaryViewModel::cancelSynthesis()
{
    if (!m_generating)
        return false;
    AIService::stop(m_synthStop);
    return true;
}

bool FolderSummaryViewModel::cancelChanges()
{
    if (!m_changesLoading)
        return false;
    AIService::stop(m_changesStop);
    return true;
}

void FolderSummaryViewModel::copyChanges()
{
    if (!m_changes)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(MarkdownText::plainText(*m_changes));
    m_changesCopied = true;
    Q_EMIT changesChanged();
    // Every copy waits on its own; the first wait to end turns the label back.
    TimerSource &timers = m_services.timers ? *m_services.timers : TimerSource::system();
    m_copyWaits.push_back(timers.after(copiedFor, this, [this] {
        m_changesCopied = false;
        Q_EMIT changesChanged();
    }));
}

// ---- Dictionary

void FolderSummaryViewModel::loadTerms()
{
    m_terms = ProjectFiles::readDictionary().value(m_folder);
    Q_EMIT termsChanged();
}

void FolderSummaryViewModel::loadAutoNames()
{
    // The suggestions come from the owners of every action of the project, found on a worker;
    // the last asked for wins.
    const quint64 asked = ++m_namesAsked;
    m_namesOwners = store().actionOwnersRevision();
    const std::shared_ptr<ProfileView> profile = store().services().profile;
    offThread(
        this,
        [meetings = m_meetings, actions = store().actions(), me = profile ? profile->name() : QString()] {
            QSet<QString> ids;
            ids.reserve(meetings.size());
            for (const Meeting &meeting : meetings)
                ids.insert(meeting.id);
            QStringList owners;
            QSet<QString> seen;
            const QString *lastMeeting = nullptr;
            bool inProject = false;
            for (const ActionItem &action : actions) {
                if (!lastMeeting || action.meetingID.constData() != lastMeeting->constData()) {
                    lastMeeting = &action.meetingID;
                    inProject = ids.contains(action.meetingID);
                }
                if (!inProject)
                    continue;
                for (const QString &owner : action.owners)
                    if (!seen.contains(owner)) {
                        seen.insert(owner);
                        owners.append(owner);
                    }
            }
            return ProjectKnowledge::autoKnownNames(me, owners);
        },
        [this, asked](const QStringList &names) {
            if (asked != m_namesAsked)
                return;
            m_autoNames = names;
            Q_EMIT termsChanged();
        });
}

void FolderSummaryViewModel::setNewTerm(const QString &text)
{
    if (text == m_newTerm)
        return;
    m_newTerm = text;
    Q_EMIT termsChanged();
}

bool FolderSummaryViewModel::canAddTerm() const
{
    const QString candidate = TextKit::trimSpacesAndTabs(m_newTerm);
    return TextKit::graphemeCount(candidate) >= 2 && TextKit::graphemeCount(candidate) <= maxTermLength
        && m_terms.size() < maxTerms;
}

QStringList FolderSummaryViewModel::suggestions() const
{
    QStringList out;
    for (const QString &name : m_autoNames) {
        const bool known
            = std::ranges::any_of(m_terms, [&](const QString &term) { return TextKit::foldedEquals(term, name); });
        if (!known)
            out.append(name);
        if (out.size() == maxSuggestions)
            break;
    }
    return out;
}

bool FolderSummaryViewModel::saveTerms(const QStringList &terms)
{
    const bool saved = store().saveProjectDictionary(m_folder, terms).has_value();
    // What the store kept, not what was asked: a chip never shows a name the file lacks.
    m_terms = ProjectFiles::readDictionary().value(m_folder);
    return saved;
}

void FolderSummaryViewModel::addTerm()
{
    const QString candidate = TextKit::trimWhitespaceAndNewlines(m_newTerm);
    const int length = TextKit::graphemeCount(candidate);
    // Names the store would not keep are refused here, the text left in the field.
    if (length < 2 || length > maxTermLength || m_terms.size() >= maxTerms)
        return;
    const bool known
        = std::ranges::any_of(m_terms, [&](const QString &term) { return TextKit::foldedEquals(term, candidate); });
    if (known) {
        m_newTerm.clear();
        Q_EMIT termsChanged();
        return;
    }
    const QString typed = m_newTerm;
    m_newTerm.clear();
    if (!saveTerms(m_terms + QStringList{candidate}))
        m_newTerm = typed;
    Q_EMIT termsChanged();
}

void FolderSummaryViewModel::takeSuggestion(const QString &name)
{
    if (m_terms.size() >= maxTerms)
        return;
    (void)saveTerms(m_terms + QStringList{name});
    Q_EMIT termsChanged();
}

void FolderSummaryViewModel::removeTerm(const QString &term)
{
    QStringList kept = m_terms;
    kept.removeAll(term);
    (void)saveTerms(kept);
    Q_EMIT termsChanged();
}
