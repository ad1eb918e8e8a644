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

#include <QCoro/QCoroTask>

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
        QString user,
        QString folder,
        QString sig)
    {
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

QString ProjectDecisionGroup::dateText() const
{
    return FolderSummaryViewModel::dateText(meeting.date);
}

namespace {

// The meeting id a row id of the store begins with ("meeting id|file|line", "meeting id|line").
QStringView meetingOf(const QString &rowID)
{
    const qsizetype bar = rowID.indexOf(u'|');
    return bar < 0 ? QStringView(rowID) : QStringView(rowID).left(bar);
}

// The due order of the open actions: earliest first, undated last, ties in the store's order.
bool dueBefore(qint64 dueA, qsizetype atA, qint64 dueB, qsizetype atB)
{
    return dueA != dueB ? dueA < dueB : atA < atB;
}

} // namespace

FolderSummaryViewModel::FolderSummaryViewModel(QObject *parent)
    : FolderSummaryViewModel(Services{}, parent)
{
}

FolderSummaryViewModel::FolderSummaryViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    MeetingStore &shared = store();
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
    store().reloadActions();
    store().reloadDecisions();
    loadSynthesis();
    loadTerms();
}

QString FolderSummaryViewModel::dateText(const QDateTime &date)
{
    return DateText::format(date, QStringLiteral("d MMM yyyy"));
}

void FolderSummaryViewModel::recompute()
{
    recomputeMeetings();
    recomputeActions();
    recomputeDecisions();
    recomputeTint();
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

bool FolderSummaryViewModel::recomputeMeetings()
{
    m_meetings = m_folder.isEmpty() ? QList<Meeting>() : store().meetingsIn(m_folder);
    std::stable_sort(m_meetings.begin(), m_meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    QSet<QString> ids;
    ids.reserve(m_meetings.size());
    QList<ProjectPageRow> rows;
    rows.reserve(m_meetings.size());
    for (const Meeting &meeting : std::as_const(m_meetings)) {
        ids.insert(meeting.id);
        ProjectPageRow row;
        row.kind = ProjectPageRow::Kind::meeting;
        row.section = ProjectPageRow::Section::meetings;
        row.key = QStringLiteral("m:") + meeting.id;
        row.meetingID = meeting.id;
        rows.append(std::move(row));
    }
    const bool changed = ids != m_ids;
    m_ids = std::move(ids);
    m_rows.setSection(ProjectPageRow::Section::meetings, std::move(rows));
    Q_EMIT listsChanged();
    return changed;
}

ProjectPageRow FolderSummaryViewModel::actionRow(const ActionItem &action)
{
    ProjectPageRow row;
    row.kind = ProjectPageRow::Kind::action;
    row.section = ProjectPageRow::Section::actions;
    row.key = QStringLiteral("a:") + action.id;
    row.meetingID = action.meetingID;
    row.action = action;
    return row;
}

void FolderSummaryViewModel::recomputeActions()
{
    const QList<ActionItem> &all = store().actions();
    struct Entry {
        qint64 due;
        qsizetype at;
    };
    std::vector<Entry> open;
    // The store's list runs meeting by meeting: one look-up per run.
    const QString *lastMeeting = nullptr;
    bool inProject = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const ActionItem &action = all.at(i);
        if (!lastMeeting || action.meetingID != *lastMeeting) {
            lastMeeting = &action.meetingID;
            inProject = m_ids.contains(action.meetingID);
        }
        if (inProject && !action.done)
            open.push_back(Entry{action.sortKeys().dueMSecs, i});
    }
    // Undated actions carry the distant future as their key, so they come last.
    std::sort(open.begin(), open.end(), [](const Entry &a, const Entry &b) {
        return dueBefore(a.due, a.at, b.due, b.at);
    });
    m_open.clear();
    m_open.reserve(qsizetype(open.size()));
    m_openAt.clear();
    m_openAt.reserve(qsizetype(open.size()));
    QList<ProjectPageRow> rows;
    rows.reserve(qsizetype(open.size()));
    for (const Entry &entry : open) {
        m_open.append(all.at(entry.at));
        m_openAt.append(entry.at);
        rows.append(actionRow(all.at(entry.at)));
    }
    m_rows.setSection(ProjectPageRow::Section::actions, std::move(rows));
    m_positionsStale = false;
    Q_EMIT listsChanged();
}

void FolderSummaryViewModel::recomputeDecisions()
{
    MeetingStore &source = store();
    m_decisions.clear();
    m_groups.clear();
    QHash<QString, qsizetype> groupOf;
    QHash<QString, const Meeting *> published;
    const QString *lastMeeting = nullptr;
    bool inProject = false;
    for (const DecisionItem &decision : source.decisions()) {
        if (!lastMeeting || decision.meetingID != *lastMeeting) {
            lastMeeting = &decision.meetingID;
            inProject = m_ids.contains(decision.meetingID);
        }
        if (inProject)
            m_decisions.append(decision);
    }
    if (!m_decisions.isEmpty()) {
        // The first meeting of the store's list under each id the decisions name.
        for (const Meeting &meeting : std::as_const(m_meetings))
            published.insert(meeting.id, nullptr);
        for (const Meeting &meeting : source.meetings()) {
            const auto found = published.find(meeting.id);
            if (found != published.end() && !*found)
                *found = &meeting;
        }
    }
    for (const DecisionItem &decision : std::as_const(m_decisions)) {
        const Meeting *meeting = published.value(decision.meetingID);
        if (!meeting)
            continue;
        const auto found = groupOf.constFind(decision.meetingID);
        if (found != groupOf.constEnd()) {
            m_groups[*found].items.append(decision);
        } else {
            groupOf.insert(decision.meetingID, m_groups.size());
            m_groups.append({*meeting, {decision}});
        }
    }
    QList<ProjectPageRow> rows;
    rows.reserve(m_groups.size());
    for (const ProjectDecisionGroup &group : std::as_const(m_groups)) {
        ProjectPageRow row;
        row.kind = ProjectPageRow::Kind::decisions;
        row.section = ProjectPageRow::Section::decisions;
        row.key = QStringLiteral("d:") + group.meeting.id;
        row.meetingID = group.meeting.id;
        row.group = group;
        rows.append(std::move(row));
    }
    m_rows.setSection(ProjectPageRow::Section::decisions, std::move(rows));
    Q_EMIT listsChanged();
}

bool FolderSummaryViewModel::touchesProject(const RowChanges &changes) const
{
    for (const QStringList *ids : {&changes.added, &changes.changed, &changes.removed}) {
        for (const QString &id : *ids) {
            if (m_ids.contains(meetingOf(id).toString()))
                return true;
        }
    }
    return false;
}

void FolderSummaryViewModel::onMeetingRows(const RowChanges &changes)
{
    // A meeting that joined or left the project, or one of its meetings that changed, changes
    // the rows that show it; the actions and decisions follow their own signals otherwise.
    const bool touched = changes.reordered || touchesProject(changes);
    if (!recomputeMeetings() && !touched)
        return;
    recomputeActions();
    recomputeDecisions();
    loadAutoNames();
}

void FolderSummaryViewModel::onActionRows(const RowChanges &changes)
{
    const bool moved = changes.reordered || !changes.added.isEmpty() || !changes.removed.isEmpty();
    if (!changes.reordered && !touchesProject(changes)) {
        // Rows elsewhere came or went: the positions held for the ties moved.
        m_positionsStale = m_positionsStale || moved;
        return;
    }
    bool patched = !changes.reordered && changes.added.isEmpty() && changes.removed.isEmpty();
    for (qsizetype i = 0; patched && i < changes.changed.size(); ++i) {
        if (m_ids.contains(meetingOf(changes.changed.at(i)).toString()))
            patched = patchAction(changes.changed.at(i));
    }
    if (!patched)
        recomputeActions();
    // The suggestions come from the actions' owners and the profile.
    loadAutoNames();
}

void FolderSummaryViewModel::onDecisionRows(const RowChanges &changes)
{
    if (changes.reordered || touchesProject(changes))
        recomputeDecisions();
}

bool FolderSummaryViewModel::patchAction(const QString &id)
{
    // After a change of rows alone every other row is where it was in the store's list.
    if (m_positionsStale)
        return false;
    const QList<ActionItem> &all = store().actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    const ActionItem &item = all.at(at);
    qsizetype was = -1;
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open.at(i).id == id) {
            was = i;
            break;
        }
    }
    if (was >= 0 && m_openAt.at(was) != at)
        return false;
    const bool wasEmpty = m_open.isEmpty();
    if (was >= 0) {
        m_open.remove(was);
        m_openAt.remove(was);
    }
    qsizetype place = -1;
    if (!item.done) {
        const qint64 due = item.sortKeys().dueMSecs;
        // The first action that goes after this one.
        const auto after = std::partition_point(m_openAt.cbegin(), m_openAt.cend(), [&](qsizetype other) {
            return dueBefore(all.at(other).sortKeys().dueMSecs, other, due, at);
        });
        place = after - m_openAt.cbegin();
        m_open.insert(place, item);
        m_openAt.insert(place, at);
    }

    const qsizetype start = m_rows.sectionStart(ProjectPageRow::Section::actions);
    if (m_open.isEmpty() || wasEmpty) {
        // The empty line comes or goes.
        QList<ProjectPageRow> rows;
        for (const ActionItem &open : std::as_const(m_open))
            rows.append(actionRow(open));
        m_rows.setSection(ProjectPageRow::Section::actions, std::move(rows));
    } else if (was >= 0 && was == place) {
        m_rows.replaceRow(start + place, actionRow(item));
    } else {
        if (was >= 0)
            m_rows.removeRowAt(start + was);
        if (place >= 0)
            m_rows.insertRow(start + place, actionRow(item));
    }
    Q_EMIT listsChanged();
    return true;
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
    for (const ActionItem &action : m_open)
        out.append(action.id);
    return out;
}

// ---- Synthesis

void FolderSummaryViewModel::loadSynthesis()
{
    const ProjectFiles::Syntheses stored = ProjectFiles::readSyntheses();
    const auto found = stored.constFind(m_folder);
    if (found != stored.constEnd()) {
        m_synthesis = found->text;
        m_synthesisStale = found->sig != store().projectDigest(m_folder).sig;
    } else {
        m_synthesis.reset();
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
    // The signature of what the synthesis is written from, taken before the request.
    const MeetingStore::ProjectDigest digest = store().projectDigest(m_folder);
    m_generating = true;
    m_synthError.reset();
    Q_EMIT synthesisChanged();
    const QString system = AIService::projectSynthesisPrompt() + AIService::aiLanguageDirective() + profileDirective();
    const QString user = QStringLiteral("PROGETTO: ") + m_folder + QStringLiteral("\n\n") + digest.context;
    m_synthStop = AIService::makeStop();
    (void)FolderSummaryTasks::synthesis(QPointer<FolderSummaryViewModel>(this),
        AIService(m_services.aiOptions).stoppable(m_synthStop),
        settings.provider(),
        settings.model(),
        *key,
        system,
        user,
        m_folder,
        digest.sig);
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
    (void)FolderSummaryTasks::changes(QPointer<FolderSummaryViewModel>(this),
        AIService(m_services.aiOptions).stoppable(m_changesStop),
        settings.provider(),
        settings.model(),
        *key,
        system,
        user);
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
    loadAutoNames();
}

void FolderSummaryViewModel::loadAutoNames()
{
    m_autoNames = m_folder.isEmpty() ? QStringList() : store().autoKnownNames(m_folder);
    Q_EMIT termsChanged();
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
