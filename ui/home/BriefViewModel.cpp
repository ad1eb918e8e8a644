/*
 * Turns a calendar event or a meeting into an AI brief and files it in the meeting's notes. A
 * source is chosen directly or by id, open() then either starts generate() at once or just
 * collects the dossier's sources, and generate() runs from dossier to prompt to reply. The work
 * after each wait runs in coroutines that hold a QPointer, as the model may be destroyed
 * meanwhile. m_generation numbers the requests, and a result carrying an outdated number is
 * dropped. copy() and save() act only in the ready phase, where m_text holds the brief.
 */
#include "ui/home/BriefViewModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/PersonalNotes.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"

namespace {

// Shared by all models and not owned: the object must stay alive as long as a generation may read
// it.
const ProfileContext *s_defaultProfile = nullptr;

// Stateless adapter that lets the saved profile be passed wherever a ProfileContext is expected.
class SavedProfile final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
};

// Not wrapped in tr(), so the section title dossier() adds stays Italian whatever the interface
// language.
const QString s_intentTitle = QStringLiteral("Di cosa l'utente vuole parlare");

} // namespace

void BriefViewModel::setDefaultProfile(const ProfileContext *profile)
{
    s_defaultProfile = profile;
}

BriefViewModel::BriefViewModel(QObject *parent)
    : BriefViewModel(AIService::Options{}, parent)
{
}

BriefViewModel::BriefViewModel(AIService::Options options, QObject *parent)
    : QObject(parent)
    , m_store(&MeetingStore::shared())
    , m_ai(std::move(options))
{
    // QML binds to this model, not to the helper, so the helper's signal is passed on.
    connect(&m_copy, &CopyFeedback::copiedChanged, this, &BriefViewModel::copiedChanged);
}

BriefViewModel::~BriefViewModel() = default;

// A null store does not fall back to the shared one: dossiers then come out empty and save() does
// nothing.
void BriefViewModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    resolveSource();
}

void BriefViewModel::setCalendar(CalendarStore *calendar)
{
    if (m_calendar == calendar)
        return;
    m_calendar = calendar;
    Q_EMIT calendarChanged();
    resolveSource();
}

// The ids asked for are looked up again once their store or calendar arrives, since QML may
// give the id before either.
void BriefViewModel::resolveSource()
{
    // Runs only while no source is set, so a late store or calendar never replaces one. The event
    // is tried first; if it is found, m_event is set and the wanted meeting below is skipped.
    if (!m_event && !m_meeting && !m_wantedEvent.isEmpty())
        setEventID(m_wantedEvent);
    if (!m_event && !m_meeting && !m_wantedMeeting.isEmpty())
        setMeetingID(m_wantedMeeting);
}

AIManager &BriefViewModel::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

// Resolved on each call: m_calendar is a QPointer, so a calendar that was destroyed reads as null
// and the shared one takes over.
CalendarStore &BriefViewModel::calendar() const
{
    return m_calendar ? *m_calendar : CalendarStore::shared();
}

void BriefViewModel::setEventID(const QString &id)
{
    // Remembered before the lookup, so an id that is not found yet can be retried by
    // resolveSource(). An empty or unknown id leaves the current source in place.
    m_wantedEvent = id;
    if (id.isEmpty() || (m_event && m_event->id == id))
        return;
    for (const CalEvent &event : calendar().events()) {
        if (event.id == id) {
            setSource(BriefSource{event});
            return;
        }
    }
}

void BriefViewModel::setMeetingID(const QString &id)
{
    m_wantedMeeting = id;
    if (id.isEmpty() || (m_meeting && m_meeting->id == id) || !m_store)
        return;
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == id) {
            setSource(BriefSource{meeting});
            return;
        }
    }
}

// Keeps at most one of m_event and m_meeting set, which the other methods rely on when they test
// one and then the other. It emits even when the new source equals the old one.
void BriefViewModel::setSource(const BriefSource &source)
{
    if (const auto *event = std::get_if<CalEvent>(&source.source)) {
        m_event = *event;
        m_meeting.reset();
    } else {
        m_meeting = std::get<Meeting>(source.source);
        m_event.reset();
    }
    Q_EMIT sourceChanged();
}

void BriefViewModel::setInitialIntent(const QString &intent)
{
    if (m_initialIntent == intent)
        return;
    m_initialIntent = intent;
    Q_EMIT initialIntentChanged();
}

QString BriefViewModel::subtitle() const
{
    if (m_event)
        return m_event->title;
    return m_meeting ? m_meeting->title : QString();
}

QString BriefViewModel::phaseName() const
{
    switch (m_phase) {
    case Phase::intent:
        return QStringLiteral("intent");
    case Phase::loading:
        return QStringLiteral("loading");
    case Phase::ready:
        return QStringLiteral("ready");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

void BriefViewModel::setIntent(const QString &intent)
{
    if (m_intent == intent)
        return;
    m_intent = intent;
    Q_EMIT intentChanged();
}

// An intent made only of blanks counts as none. The test ignores m_useIntent, so the typed text
// still counts after prepareWithout().
bool BriefViewModel::canPrepare() const
{
    return !TextKit::trimWhitespaceAndNewlines(m_intent).isEmpty();
}

QString BriefViewModel::activeIntent() const
{
    return m_useIntent ? TextKit::trimWhitespaceAndNewlines(m_intent) : QString();
}

QString BriefViewModel::materialLine() const
{
    return m_material.isEmpty() ? QString() : tr("Ho già: ") + m_material.join(QStringLiteral(" · "));
}

QString BriefViewModel::sourcesLine() const
{
    return m_sources.isEmpty() ? QString() : tr("Preparato da: ") + m_sources.join(QStringLiteral(" · "));
}

// Phase, text and remedy change together under one signal, since QML's brief, message and remedy
// all depend on the phase. The defaults clear the other two: entering loading drops the previous
// brief or failure message.
void BriefViewModel::setPhase(Phase phase, const QString &text, int remedy)
{
    if (m_phase == phase && m_text == text && m_remedy == remedy)
        return;
    m_phase = phase;
    m_text = text;
    m_remedy = remedy;
    Q_EMIT phaseChanged();
}

void BriefViewModel::cancel()
{
    if (m_phase != Phase::loading)
        return;
    // With request 1 running, the counter becomes 2; when that request resumes it compares 1 with
    // 2 and returns without touching the sheet.
    ++m_generation; // whatever still arrives is dropped
    AIService::stop(m_stop);
    setPhase(Phase::intent);
    Q_EMIT settled();
}

void BriefViewModel::setUseIntent(bool use)
{
    if (m_useIntent == use)
        return;
    m_useIntent = use;
    Q_EMIT useIntentChanged();
}

void BriefViewModel::setSources(const QStringList &sources)
{
    if (m_sources == sources)
        return;
    m_sources = sources;
    Q_EMIT sourcesChanged();
}

void BriefViewModel::setSaveError(const QString &error)
{
    if (m_saveError == error)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}

// Gives nothing when the meeting has no event id or the calendar does not list that event;
// dossier() then goes on with no attendees.
std::optional<CalEvent> BriefViewModel::calendarEvent(const Meeting &meeting) const
{
    if (!meeting.eventId)
        return std::nullopt;
    for (const CalEvent &event : calendar().events())
        if (event.id == *meeting.eventId)
            return event;
    return std::nullopt;
}

QCoro::Task<MeetingDossier> BriefViewModel::dossier(bool includeIntent) const
{
    MeetingDossier built;
    if (!m_store)
        co_return built;
    // Read before the wait: the sheet, and this model with it, may be gone when the dossier is.
    const QString intent = includeIntent ? activeIntent() : QString();
    if (m_meeting) {
        const std::optional<CalEvent> event = calendarEvent(*m_meeting);
        QCoro::Task<MeetingDossier> task
            = m_store->dossier(*m_meeting, event ? event->attendees : QStringList(), false, event);
        // From here on only locals are used, never a member, because the model may no longer
        // exist.
        built = co_await std::move(task);
    } else if (m_event) {
        QCoro::Task<MeetingDossier> task = m_store->dossier(*m_event);
        built = co_await std::move(task);
    }
    if (!intent.isEmpty())
        built.sections.prepend({.title = s_intentTitle, .body = intent});
    co_return built;
}

// Copies the initial intent over whatever was typed. A non-blank one goes straight to generate();
// otherwise only the list of available sources is loaded and the phase stays as it was.
void BriefViewModel::open()
{
    setIntent(m_initialIntent);
    if (!TextKit::trimWhitespaceAndNewlines(m_initialIntent).isEmpty()) {
        generate();
        return;
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension.
    [](QPointer<BriefViewModel> self) -> QCoro::Task<> {
        QCoro::Task<MeetingDossier> task = self->dossier(false);
        const MeetingDossier built = co_await std::move(task);
        if (!self)
            co_return;
        if (self->m_material != built.sources) {
            self->m_material = built.sources;
            Q_EMIT self->materialChanged();
        }
        Q_EMIT self->settled();
    }(QPointer<BriefViewModel>(this));
}

void BriefViewModel::prepare()
{
    if (!canPrepare() || m_phase == Phase::loading)
        return;
    setUseIntent(true);
    generate();
}

void BriefViewModel::prepareWithout()
{
    if (m_phase == Phase::loading)
        return;
    setUseIntent(false);
    generate();
}

// Shared by prepare, prepareWithout and retry; retry keeps the last choice about using the intent.
// A call made during another request supersedes it.
void BriefViewModel::generate()
{
    const int generation = ++m_generation;
    setPhase(Phase::loading);
    AIService::stop(m_stop);
    // A fresh handle for each request, since the old one has just been stopped. It is handed over
    // by value because m_stop may be replaced while this request waits.
    m_stop = AIService::makeStop();
    [](QPointer<BriefViewModel> self, int generation, AIService::StopHandle stop) -> QCoro::Task<> {
        QCoro::Task<MeetingDossier> task = self->dossier(true);
        const MeetingDossier built = co_await std::move(task);
        // Checked after each wait: the sheet may be gone, or a cancel or newer request may have
        // moved the counter on.
        if (!self || self->m_generation != generation)
            co_return;
        self->setSources(built.sources);

        AIManager &settings = self->manager();
        const std::optional<QString> key = settings.keyForCurrentProvider();
        // Without a key no request is sent; the failure carries the remedy the sheet should offer.
        if (!key) {
            const AIService::AIError missing = AIService::AIError::noKeyFor(settings.provider());
            self->setPhase(Phase::failed, missing.message(), int(missing.remedy()));
            Q_EMIT self->settled();
            co_return;
        }
        static const SavedProfile s_saved;
        // The sheet's own profile wins, then the default one, then the saved profile.
        const ProfileContext &profile
            = self->m_profile ? *self->m_profile : (s_defaultProfile ? *s_defaultProfile : s_saved);
        const QString intent = self->activeIntent();
        const QString system = AIService::briefSystemPrompt()
            + AIService::briefIntentDirective(intent.isEmpty() ? std::nullopt : std::optional<QString>(intent))
            + AIService::aiLanguageDirective() + AIService::aiProfileDirective(profile, true);
        const QString user = QStringLiteral("Dossier della riunione da preparare:\n\n") + built.text();
        // A copy of the service: the request may outlive the sheet.
        AIService ai = self->m_ai.stoppable(stop);
        QCoro::Task<AIService::Result> call
            = ai.reply(settings.provider(), settings.model(), *key, system, user, AIThinking::Use::normal);
        const AIService::Result result = co_await std::move(call);
        if (!self || self->m_generation != generation)
            co_return;
        if (result)
            self->setPhase(Phase::ready, result->text);
        else
            self->setPhase(Phase::failed, result.error().message(), int(result.error().remedy()));
        Q_EMIT self->settled();
    }(QPointer<BriefViewModel>(this), generation, m_stop);
}

void BriefViewModel::copy()
{
    // In the failed phase m_text is the error message, so the phase decides whether there is a
    // brief to copy.
    if (m_phase == Phase::ready)
        m_copy.copy(MarkdownText::plainText(m_text));
}

std::optional<Meeting> BriefViewModel::targetMeeting() const
{
    if (m_meeting)
        return m_meeting;
    if (m_event && m_store) {
        // Takes the first entry, so the choice rests on the order in which the store returns the
        // linked meetings.
        const QList<Meeting> linked = m_store->meetings(m_event->id);
        if (!linked.isEmpty())
            return linked.first();
    }
    return std::nullopt;
}

void BriefViewModel::save()
{
    if (m_phase != Phase::ready || !m_store)
        return;
    std::optional<Meeting> meeting = targetMeeting();
    // A draft is created only for an event with no linked meeting. It receives the event's id,
    // which is what targetMeeting() looks meetings up by.
    if (!meeting && m_event) {
        const std::optional<QString> link
            = m_event->meetingURL ? std::optional<QString>(m_event->meetingURL->toString()) : std::nullopt;
        std::expected<Meeting, StoreError> draft = m_store->newDraft(m_event->title, m_event->id, link);
        if (!draft) {
            setSaveError(draft.error().body.isEmpty() ? tr("Non sono riuscito a creare la nota dell'incontro.")
                                                      : draft.error().body);
            return;
        }
        meeting = *draft;
    }
    if (!meeting)
        return;

    // Notes that cannot be read count as empty, so the intent is then written along with the
    // brief.
    const FileIO::TextRead present = FileIO::readText(meeting->folder + QStringLiteral("/mynotes.md"));
    const QString notes = present.ok() ? present.text : QString();
    const QString intent = activeIntent();
    QString block;
    // A case-sensitive substring test: an intent already present anywhere in the notes is not
    // added again, as when a second brief is saved.
    if (!intent.isEmpty() && !notes.contains(intent))
        block += u"## "_qs + PersonalNotes::intentHeading() + u"\n\n"_qs + intent + u"\n\n"_qs;
    // The brief's heading stays as it is in every language: the store looks for it.
    block += QStringLiteral("## Brief pre-meeting\n\n") + m_text;

    const PersonalNotes::Appended appended = PersonalNotes::append(block, meeting->folder, meeting->id);
    // Reloads whether or not the append worked. `meeting` is a local copy, so its id is still
    // valid for the signals below.
    m_store->reload();
    // A brief that did not reach the notes stays on the sheet with the reason.
    if (!appended.written) {
        setSaveError(appended.reason);
        return;
    }
    // Clears the error of an earlier attempt before the sheet is told to close.
    setSaveError(QString());
    Q_EMIT used(meeting->id);
    Q_EMIT closeRequested();
}
