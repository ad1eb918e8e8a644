/*
 * Turns what happens in the application into desktop notices, and the user's answers back into
 * actions. The posting methods fill a request and hand it to the centre; an answer returns through
 * `handleResponse`, which works from the action identifier and the ids packed in `userInfo`.
 * Pre-call reminders take a longer way: a change of events replans them, the queue holds each
 * until it is due, and its posted callback marks it as announced and plans again. The planned
 * identifiers are also kept in the defaults, so that a new run can withdraw what the last one
 * left.
 */
#include "Core/services/Notifier.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/PathComponent.h"
#include "Core/services/CallAlert.h"
#include "Core/services/NotifierActions.h"
#include "Core/services/PreCallEventSource.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingStore.h"

#include <QUuid>

#include <algorithm>

namespace {

// Not owned: `setShared` puts it here, and the destructor clears it only when it still points at
// the notifier being destroyed.
Notifier *s_shared = nullptr;

// Strict about the type: a missing key or a value that is not a string, such as a number, gives
// none instead of a converted text.
std::optional<QString> stringValue(const QVariantMap &info, const QString &key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// Each pointer in `parts` is dereferenced without a check, so none may be null.
Notifier::Notifier(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_center(*parts.center)
    , m_store(*parts.store)
    , m_actions(*parts.actions)
    , m_alert(*parts.alert)
    , m_events(*parts.events)
    , m_clock(*parts.clock)
    , m_defaults(*parts.defaults)
    , m_queue(*parts.center, *parts.timer, *parts.clock)
{
    // The previous run's identifiers count as scheduled until the first pass of `schedulePreCall`,
    // which removes them from the queue before planning its own.
    const QStringList stored = m_defaults.stringArray(scheduledPreCallIDsKey).value_or(QStringList());
    m_scheduledPreCallIDs = QSet<QString>(stored.cbegin(), stored.cend());
    m_center.setResponseHandler([this](const NotificationResponse &response) { handleResponse(response); });
    connect(&m_events, &PreCallEventSource::changed, this, &Notifier::reschedulePreCall);
    m_queue.setPostedHandler([this](const QStringList &identifiers) { preCallPosted(identifiers); });
}

// Both handlers capture a bare `this`, and the centre outlives the notifier, so they are emptied
// before the members go.
Notifier::~Notifier()
{
    m_queue.setPostedHandler({});
    m_center.setResponseHandler({});
    if (s_shared == this)
        s_shared = nullptr;
}

Notifier *Notifier::shared()
{
    return s_shared;
}

void Notifier::setShared(Notifier *notifier)
{
    s_shared = notifier;
}

void Notifier::setup()
{
    setupCategories();
    reschedulePreCall();
}

// The action identifiers are the ones `handleResponse` compares with. `actIgnore` has no branch
// there, so that button starts nothing. Labels are translated at each call.
QList<NotificationCategory> Notifier::categories()
{
    return {
        {catRecording, {{actStop, tr("Termina")}}},
        {catDetected, {{actRecord, tr("Registra")}, {actIgnore, tr("Ignora")}}},
        {catNoteReady, {{actOpenNote, tr("Apri")}, {actCopySummary, tr("Copia riepilogo")}}},
        {catPreCall, {{actPreRecord, tr("Registra")}, {actPreNote, tr("Prepara nota")}}},
    };
}

void Notifier::setupCategories()
{
    m_center.setCategories(categories());
}

void Notifier::post(const QString &identifier,
    const QString &title,
    const QString &body,
    const QString &category,
    const QVariantMap &userInfo)
{
    m_center.add({identifier, title, body, category, userInfo});
}

// Shares its identifier with `recordingPaused`, so each replaces the other in place and
// `recordingStopped` takes away whichever is showing.
void Notifier::recordingStarted()
{
    post(recordingId,
        tr("Norvane · Registrazione in corso"),
        tr("Sto registrando questa call. Premi Termina per fermarla."),
        catRecording);
}

void Notifier::recordingPaused()
{
    post(recordingId,
        tr("Norvane · Registrazione in pausa"),
        tr("L'audio non viene registrato. Riprendi quando vuoi."),
        catRecording);
}

// Has an identifier of its own, so it leaves the recording notice standing until
// `recordingStopped`. With no category it carries no buttons.
void Notifier::recordingEnded()
{
    post(endedId, tr("Norvane · Registrazione terminata"), tr("Sto trascrivendo la call…"));
}

void Notifier::recordingStopped()
{
    m_center.removeDelivered(recordingId);
}

void Notifier::transcriptionEnded()
{
    m_center.removeDelivered(endedId);
}

void Notifier::withdrawAll()
{
    m_center.removeAllDelivered();
}

void Notifier::postAskNotification()
{
    post(detectedId,
        tr("Norvane · Ho rilevato una call"),
        tr("Vuoi registrarla e generare le note con l'AI?"),
        catDetected);
}

// The meeting id in the identifier lets notices of different meetings stand side by side, while a
// second one for the same meeting replaces the first. The copy in `userInfo` is what the open and
// copy answers read.
void Notifier::noteReady(const QString &meetingID, const std::optional<QString> &title)
{
    const QString body
        = presentAndNotEmpty(title) ? tr("«%1» è pronta.").arg(*title) : tr("Il riassunto della tua call è pronto.");
    post(notePrefix + meetingID,
        tr("Norvane · Nota pronta"),
        body,
        catNoteReady,
        {{QStringLiteral("meetingID"), meetingID}});
}

// A fresh UUID each time keeps one message from replacing another.
void Notifier::notify(const QString &title, const QString &body)
{
    post(QUuid::createUuid().toString(QUuid::WithoutBraces), title, body);
}

void Notifier::askToRecord()
{
    m_center.queryStatus(this, [this](NotificationCenter::Status status) {
        // A notice the user cannot answer asks nothing: without buttons it takes the alert too.
        if (status.authorized && status.actions)
            postAskNotification();
        else
            fallbackAskAlert();
    });
}

void Notifier::fallbackAskAlert()
{
    const CallAlert::Texts texts{tr("Ho rilevato una call"),
        tr("Vuoi registrarla e generare le note con l'AI?"),
        tr("Registra"),
        tr("Ignora")};
    // The answer may come after the notifier has gone; the guarded pointer is then null and
    // nothing starts.
    QPointer<Notifier> self(this);
    m_alert.ask(texts, [self](bool record) {
        if (self && record)
            self->m_actions.autoBegin();
    });
}

// ---- Pre-call reminders

void Notifier::reschedulePreCall()
{
    schedulePreCall(m_events.events(), m_events.preCallReminder());
}

namespace {

// An occurrence of a repeating event carries "#" and its start in seconds after the series id.
QStringView seriesOf(const PreCallEvent &event)
{
    // With a start at second 1700000000, "abc#1700000000" gives "abc", while "abc#7" stays whole
    // because 7 is not the start. The result is a view into `event.id` and must not outlive the
    // event.
    const QStringView id(event.id);
    const qsizetype hash = id.lastIndexOf(u'#');
    if (hash < 0)
        return id;
    bool number = false;
    const qint64 secs = id.mid(hash + 1).toLongLong(&number);
    return number && secs == event.start.toSecsSinceEpoch() ? id.left(hash) : id;
}

} // namespace

// Each pass starts from nothing: it withdraws the reminders still planned, then rebuilds the plan
// from `events`. Only `m_announced` carries over from one pass to the next.
void Notifier::schedulePreCall(const QList<PreCallEvent> &events, bool enabled)
{
    if (!m_scheduledPreCallIDs.isEmpty()) {
        m_queue.remove(m_scheduledPreCallIDs.values());
        m_scheduledPreCallIDs.clear();
    }
    m_plannedDays.clear();
    if (!enabled) {
        // Stores the emptied set, so the next launch finds nothing to withdraw.
        storeScheduledIDs();
        return;
    }
    const QDateTime now = m_clock.now();
    const QDate today = now.toLocalTime().date();
    m_announced.removeIf([today](const QHash<QString, QDate>::iterator it) { return it.value() < today; });
    // Only the next few are planned (the events come sorted by start); the queue asks for more
    // as it posts. One reminder per series and day: a series that repeats every second would
    // otherwise announce itself every second.
    QHash<QString, QString> plannedFor; // series and day → identifier
    // The events come sorted: the local day is worked out again only when a start leaves it,
    // and a run of one series on one day is passed over without building its key.
    QDate day;
    QDateTime dayStart;
    QDateTime dayEnd;
    // A view into the id of an event in `events`, valid because the list stays unchanged during
    // the loop.
    QStringView lastSeries;
    QDate lastDay;
    QString lastIdentifier;
    for (const PreCallEvent &event : events) {
        if (event.meetingURL.isEmpty())
            continue;
        if (!(event.start > now))
            continue;
        // The bounds come from `startOfDay`, not from adding 24 hours, so days lengthened or
        // shortened by a clock change are still right. `dayEnd` belongs to the next day.
        if (!day.isValid() || event.start < dayStart || event.start >= dayEnd) {
            day = event.start.toLocalTime().date();
            dayStart = day.startOfDay();
            dayEnd = day.addDays(1).startOfDay();
        }
        const QStringView series = seriesOf(event);
        // An entry repeating the last id is let through; only a different occurrence of the same
        // series and day is skipped.
        if (day == lastDay && series == lastSeries && event.id != lastIdentifier)
            continue;
        lastSeries = series;
        lastDay = day;
        lastIdentifier = event.id;
        const QString identifier = preCallPrefix + event.id;
        const QString seriesDay = series + u'|' + day.toString(Qt::ISODate);
        // A reminder is posted before its event starts, so the replanning that follows meets the
        // same event again. Without this test it would be due three seconds later, and again after
        // that, until the start.
        if (m_announced.contains(seriesDay))
            continue;
        if (const auto planned = plannedFor.constFind(seriesDay);
            planned != plannedFor.cend() && *planned != identifier)
            continue;
        // An identifier already planned takes no new place, so it passes even when the plan is
        // full. Stopping here loses nothing: later events get their turn when `preCallPosted`
        // plans again.
        if (!m_scheduledPreCallIDs.contains(identifier) && m_scheduledPreCallIDs.size() >= PreCallQueue::maxPending)
            break;
        // For a 10:00:00 start, a pass at 9:50:00 gives 9:58:00. At 9:59:00 the two-minute mark
        // has passed, so the reminder is due at 9:59:03.
        const QDateTime due = std::max(event.start.addSecs(-60 * preCallLeadMinutes), now.addSecs(3));
        // A trigger fires after at least one second.
        const QDateTime fires = std::max(due, now.addSecs(1));
        // `userInfo` carries the event's id, title and link, so the answer can be carried out
        // without looking the event up again. A notice the queue refuses is left out of the
        // records below.
        if (!m_queue.add({identifier,
                             tr("Norvane · Sta per iniziare"),
                             tr("«%1» · %2. Vuoi registrarla?").arg(event.title, event.service),
                             catPreCall,
                             {{QStringLiteral("eventID"), event.id},
                                 {QStringLiteral("eventTitle"), event.title},
                                 {QStringLiteral("meetingURL"), event.meetingURL}}},
                fires))
            continue;
        plannedFor.insert(seriesDay, identifier);
        m_plannedDays.insert(identifier, {seriesDay, day});
        m_scheduledPreCallIDs.insert(identifier);
    }
    storeScheduledIDs();
}

// The order matters: the days must move to `m_announced` before replanning, which clears
// `m_plannedDays` and relies on `m_announced` to pass over what was just shown.
void Notifier::preCallPosted(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers) {
        const auto planned = m_plannedDays.constFind(identifier);
        if (planned != m_plannedDays.cend())
            m_announced.insert(planned->first, planned->second);
        m_scheduledPreCallIDs.remove(identifier);
    }
    // The places the posted ones leave go to the next reminders.
    reschedulePreCall();
}

void Notifier::storeScheduledIDs()
{
    // A set has no fixed order; sorting makes equal sets store equal lists.
    QStringList ids = m_scheduledPreCallIDs.values();
    ids.sort();
    m_defaults.set(scheduledPreCallIDsKey, ids);
}

// ---- Answers

void Notifier::handleResponse(const NotificationResponse &response)
{
    Answer answer{stringValue(response.userInfo, QStringLiteral("meetingID")),
        stringValue(response.userInfo, QStringLiteral("eventID")),
        stringValue(response.userInfo, QStringLiteral("eventTitle")),
        stringValue(response.userInfo, QStringLiteral("meetingURL"))};
    // An empty link counts as no link, so the store is never handed an empty one from here.
    if (answer.meetingURL && answer.meetingURL->isEmpty())
        answer.meetingURL.reset();

    const QString &action = response.actionIdentifier;
    if (action == actStop) {
        m_actions.endRecording();
    } else if (action == actRecord) {
        m_actions.autoBegin();
    } else if (action == actPreRecord) {
        recordForEvent(answer);
    } else if (action == actPreNote) {
        openEventNote(answer);
    } else if (action == actCopySummary) {
        copyNote(answer);
    } else if (action == actOpenNote || action == NotificationCenter::defaultActionIdentifier) {
        // A click does not say which kind of notice it came from; the ids tell. A meeting id means
        // a ready note. Otherwise the event's note is tried, which does nothing for notices that
        // carry no event, such as the recording ones.
        if (answer.meetingID) {
            // An id that no longer names a meeting of the library opens nothing.
            if (const std::optional<QString> id = knownMeeting(answer.meetingID))
                m_actions.openMeeting(*id);
        } else {
            openEventNote(answer);
        }
    }
}

// The meeting may have left the library while its notice was showing, so the id is checked against
// the store's present list.
std::optional<QString> Notifier::knownMeeting(const std::optional<QString> &meetingID) const
{
    if (!meetingID || !PathComponent::isValid(*meetingID))
        return std::nullopt;
    const QList<Meeting> &meetings = m_store.meetings();
    const bool known = std::any_of(meetings.cbegin(), meetings.cend(), [&](const Meeting &meeting) {
        return meeting.id == *meetingID;
    });
    return known ? meetingID : std::nullopt;
}

// The event's title comes first, then that of the first meeting linked to it; with neither,
// nothing is created. The linked meeting serves only for its title, as the one to record into
// comes from `draftForRecording`.
void Notifier::recordForEvent(const Answer &answer)
{
    std::optional<Meeting> existing;
    if (answer.eventID) {
        const QList<Meeting> linked = m_store.meetings(*answer.eventID);
        if (!linked.isEmpty())
            existing = linked.constFirst();
    }
    QString title;
    if (presentAndNotEmpty(answer.eventTitle))
        title = *answer.eventTitle;
    else if (existing && !existing->title.isEmpty())
        title = existing->title;
    else
        return;
    // A meeting folder that cannot be made has been reported by the store: nothing to record into.
    const std::expected<Meeting, StoreError> meeting
        = m_store.draftForRecording(title, answer.eventID, answer.meetingURL);
    if (!meeting)
        return;
    // The meeting is opened even if a busy recorder then ignores the start.
    m_actions.openMeeting(meeting->id);
    m_actions.startRecording(*meeting);
}

// Opens the first meeting already linked to the event and makes a draft only when there is none.
// The draft needs a title; an existing meeting does not.
void Notifier::openEventNote(const Answer &answer)
{
    std::optional<Meeting> meeting;
    if (answer.eventID) {
        const QList<Meeting> linked = m_store.meetings(*answer.eventID);
        if (!linked.isEmpty())
            meeting = linked.constFirst();
    }
    if (!meeting) {
        if (!presentAndNotEmpty(answer.eventTitle))
            return;
        const std::expected<Meeting, StoreError> made
            = m_store.newDraft(*answer.eventTitle, answer.eventID, answer.meetingURL);
        if (!made)
            return;
        meeting = *made;
    }
    m_actions.openMeeting(meeting->id);
}

void Notifier::copyNote(const Answer &answer)
{
    const std::optional<QString> id = knownMeeting(answer.meetingID);
    if (!id)
        return;
    const QList<Meeting> &meetings = m_store.meetings();
    const auto it
        = std::find_if(meetings.cbegin(), meetings.cend(), [&](const Meeting &meeting) { return meeting.id == *id; });
    if (it == meetings.cend())
        return;
    // When the notes cannot be read, the clipboard keeps its content.
    if (const std::optional<QString> text = FileIO::textOrNone(it->folder + QStringLiteral("/notes.md")))
        m_actions.copyToClipboard(*text);
}
