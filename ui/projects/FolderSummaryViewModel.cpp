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

QStringList ProjectDecisionGroup::texts() const
{
    QStringList out;
    for (const DecisionItem &item : items)
        out.append(item.text);
    return out;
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
    connect(&shared, &MeetingStore::meetingsChanged, this, &FolderSummaryViewModel::recompute);
    connect(&shared, &MeetingStore::actionsChanged, this, &FolderSummaryViewModel::recompute);
    connect(&shared, &MeetingStore::decisionsChanged, this, &FolderSummaryViewModel::recompute);
    connect(&shared, &MeetingStore::folderColorsChanged, this, &FolderSummaryViewModel::recompute);
    // The suggestions come from the actions' owners and the profile.
    connect(&shared, &MeetingStore::actionsChanged, this, &FolderSummaryViewModel::loadAutoNames);
    connect(&ThemeManager::shared(), &ThemeManager::coloursChanged, this, &FolderSummaryViewModel::recompute);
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
    MeetingStore &source = store();
    m_meetings = source.meetingsIn(m_folder);
    std::stable_sort(m_meetings.begin(), m_meetings.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    QSet<QString> ids;
    for (const Meeting &meeting : std::as_const(m_meetings))
        ids.insert(meeting.id);

    m_open.clear();
    for (const ActionItem &action : source.actions())
        if (!action.done && ids.contains(action.meetingID))
            m_open.append(action);
    // Undated actions last; equal dates keep the store's order.
    std::stable_sort(m_open.begin(), m_open.end(), [](const ActionItem &a, const ActionItem &b) {
        if (!a.due || !b.due)
            return a.due.has_value() && !b.due.has_value();
        return *a.due < *b.due;
    });

    m_decisions.clear();
    for (const DecisionItem &decision : source.decisions())
        if (ids.contains(decision.meetingID))
            m_decisions.append(decision);

    m_groups.clear();
    QHash<QString, qsizetype> groupOf;
    QHash<QString, const Meeting *> published;
    for (const Meeting &meeting : source.meetings())
        if (!published.contains(meeting.id))
            published.insert(meeting.id, &meeting);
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

    m_tint = ThemeManager::shared().accent();
    if (const auto named = folderColorFromRaw(source.folderColors().value(m_folder)))
        m_tint = color(*named);
    Q_EMIT listsChanged();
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

QVariantList FolderSummaryViewModel::actionItems() const
{
    QVariantList out;
    for (const ActionItem &action : m_open)
        out.append(QVariant::fromValue(action));
    return out;
}

QVariantList FolderSummaryViewModel::decisionGroupsForQml() const
{
    QVariantList out;
    for (const ProjectDecisionGroup &group : m_groups)
        out.append(QVariant::fromValue(group));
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
