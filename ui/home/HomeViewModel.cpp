/*
 * Gathers the meeting store, the calendar, the user profile and the recorder into the values and
 * row models a page shows. The setters connect each source's signals to the recompute methods,
 * which read the sources again and signal the page. Today's actions take a longer path:
 * recomputeToday fetches the full list of positions, onActionRows patches it on small changes, and
 * showToday turns its first entries into rows. While a page is being built, setStore and
 * setCalendar leave the computing to componentComplete.
 */
#include "ui/home/HomeViewModel.h"

#include "ui/actions/ActionsAhead.h"
#include "ui/home/TodayActions.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/FolderColor.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRandomGenerator>

namespace {

// Shared by the instances, so that a new model's first draw avoids the phrase the previous model
// ended on.
int s_lastPhrase = -1;

QString shortTime(const QDateTime &moment)
{
    return DateText::formatStyle(moment, DateText::Style::none, DateText::Style::short_);
}

// The first moment of the local day; startOfDay also copes with a day whose midnight is skipped by
// a clock change.
QDateTime startOfToday(const QDateTime &now)
{
    return now.toLocalTime().date().startOfDay();
}

} // namespace

const QStringList &HomeViewModel::phrases()
{
    // Filled once, at the first call, so the texts stay in the language installed at that moment.
    static const QStringList table = {
        tr("Ogni conversazione lascia una traccia. Oggi ne hai salvata una."),
        tr("Le idee migliori arrivano ascoltando."),
        tr("Un buon riassunto oggi è un problema in meno domani."),
        tr("Non devi ricordare tutto: per questo ci sono io."),
        tr("Le decisioni prese diventano cose fatte."),
        tr("Una call alla volta, un passo alla volta."),
        tr("Ciò che scrivi ora, il te di domani ringrazierà."),
        tr("Meno appunti sparsi, più testa libera."),
        tr("Le parole giuste, al momento giusto, partono da qui."),
        tr("Ascoltare bene è già metà del lavoro."),
        tr("Trasforma le chiacchiere in azioni concrete."),
        tr("Ogni riunione è un piccolo pezzo del quadro."),
        tr("La memoria è corta, le note sono lunghe."),
        tr("Concentrati sulla persona: al resto pensa Norvane."),
        tr("Chiudere il cerchio: parlare, decidere, fare."),
        tr("I dettagli contano, ma non devi tenerli a mente tu."),
        tr("Un cliente seguito bene si ricorda di te."),
        tr("Le cose importanti dette a voce, ora restano."),
        tr("Fai spazio nella testa per quello che conta davvero."),
        tr("Dietro ogni azione c'è una conversazione. Eccole tutte."),
        tr("Piano piano, si costruisce la memoria del tuo lavoro."),
        tr("Oggi hai ascoltato. Domani saprai già cosa fare."),
        tr("Le promesse fatte in call non si perdono più."),
        tr("Un pensiero in meno da tenere a mente."),
        tr("Rendi ogni riunione utile due volte: adesso e dopo."),
        tr("La calma nasce dall'avere le cose in ordine."),
        tr("Piccole note, grandi differenze."),
        tr("Torna a rileggere: le risposte spesso sono già lì."),
    };
    return table;
}

QString HomeViewModel::greetingText(int hour)
{
    if (hour >= 5 && hour <= 12)
        return tr("Buongiorno");
    if (hour >= 13 && hour <= 17)
        return tr("Buon pomeriggio");
    return tr("Buonasera");
}

int HomeViewModel::lastPhraseIndex()
{
    return s_lastPhrase;
}

// The role names fix the order of the values that recomputeCalendar and showToday append to their
// rows. A role added, removed or moved here needs the same change there, or delegates read the
// wrong column.
HomeViewModel::HomeViewModel(QObject *parent)
    : QObject(parent)
    , m_calendarRows(new HomeRows({"calendarID", "title", "selected"}, this))
    , m_eventRows(new HomeRows(
          {"eventID", "title", "day", "month", "timeRange", "service", "hasLink", "meetingID", "hasBrief"}, this))
    , m_todayRows(new HomeRows({"actionID", "body", "meetingTitle", "meetingID", "hasDue", "dueText", "late"}, this))
{
    // A page that sets no profile still greets the user through the shared one.
    setProfile(&UserProfile::shared());
    drawPhrase();
}

HomeViewModel::~HomeViewModel() = default;

void HomeViewModel::componentComplete()
{
    // From here on the setters compute at once. The pass below makes up for what they skipped, the
    // calendar's rows included.
    m_building = false;
    recomputeStore();
}

void HomeViewModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    // Without this, an old store that lives on would keep triggering passes over the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // The meetings' signals move the events' notes, the recent ones and the memory line;
        // the actions' rows patch today's actions.
        connect(m_store, &MeetingStore::meetingsChanged, this, [this] {
            recomputeMemory();
            recomputeCalendar();
            recomputeRecent();
        });
        // A reload may bring an event's brief without changing its meeting's row.
        connect(m_store, &MeetingStore::meetingsReloaded, this, &HomeViewModel::recomputeCalendar);
        connect(m_store, &MeetingStore::actionRowsChanged, this, &HomeViewModel::onActionRows);
        // A rebuild with no row changed still moves today's actions when the day has turned.
        connect(m_store, &MeetingStore::actionsChanged, this, [this] {
            if (now().toLocalTime().date() != m_todayDay)
                recomputeToday();
        });
        // The memory line's colour is looked up in the folder colours.
        connect(m_store, &MeetingStore::folderColorsChanged, this, &HomeViewModel::recomputeMemory);
        connect(m_store, &MeetingStore::loadedChanged, this, &HomeViewModel::loadingChanged);
    }
    Q_EMIT storeChanged();
    // loading is read from the store, so changing the store can change it without any signal from
    // the store itself.
    Q_EMIT loadingChanged();
    if (!m_building)
        recomputeStore();
}

void HomeViewModel::setCalendar(CalendarStore *calendar)
{
    if (m_calendar == calendar)
        return;
    if (m_calendar)
        disconnect(m_calendar, nullptr, this, nullptr);
    m_calendar = calendar;
    if (m_calendar) {
        // The calendar's events are also an input of the memory line, so both are computed on any
        // of the signals below.
        const auto changed = [this] {
            recomputeCalendar();
            recomputeMemory();
        };
        connect(m_calendar, &CalendarStore::eventsChanged, this, changed);
        connect(m_calendar, &CalendarStore::authorizedChanged, this, changed);
        connect(m_calendar, &CalendarStore::askedChanged, this, changed);
        connect(m_calendar, &CalendarStore::calendarsChanged, this, changed);
        connect(m_calendar, &CalendarStore::hidesAllCalendarsChanged, this, changed);
        connect(m_calendar, &CalendarStore::selectedCalendarIDsChanged, this, changed);
    }
    Q_EMIT calendarChanged();
    if (m_building)
        return;
    recomputeCalendar();
    recomputeMemory();
}

void HomeViewModel::setProfile(UserProfile *profile)
{
    if (m_profile == profile)
        return;
    if (m_profile)
        disconnect(m_profile, nullptr, this, nullptr);
    m_profile = profile;
    if (m_profile) {
        // greetingChanged is the notify signal of the greeting, the date and the photo alike, so
        // one emission refreshes the three.
        connect(m_profile, &UserProfile::nameChanged, this, &HomeViewModel::greetingChanged);
        connect(m_profile, &UserProfile::photoChanged, this, &HomeViewModel::greetingChanged);
        // Whether a promise is the user's own follows the name.
        connect(m_profile, &UserProfile::nameChanged, this, &HomeViewModel::recomputeMemory);
    }
    Q_EMIT profileChanged();
    Q_EMIT greetingChanged();
}

void HomeViewModel::setRecorder(RecorderModel *recorder)
{
    if (m_recorder == recorder)
        return;
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (m_recorder) {
        // bannerText is worked out from these flags when it is read, so passing their signals on
        // is enough.
        connect(m_recorder, &RecorderModel::isRecordingChanged, this, &HomeViewModel::bannerChanged);
        connect(m_recorder, &RecorderModel::isTranscribingChanged, this, &HomeViewModel::bannerChanged);
        connect(m_recorder, &RecorderModel::isGeneratingNotesChanged, this, &HomeViewModel::bannerChanged);
    }
    Q_EMIT recorderChanged();
    Q_EMIT bannerChanged();
}

// The clock is held as a plain pointer, unlike the guarded sources, so it must outlive this model
// or be replaced first; null goes back to the shared clock. What depends on the time is computed
// again at once, even while a page is being built.
void HomeViewModel::setClock(const Clock *clock)
{
    m_clock = clock;
    Q_EMIT greetingChanged();
    recomputeStore();
    recomputeCalendar();
}

QDateTime HomeViewModel::now() const
{
    return m_clock ? m_clock->now() : Clock::shared().now();
}

QString HomeViewModel::greeting() const
{
    const QString salutation = greetingText(now().toLocalTime().time().hour());
    const QString name = m_profile ? m_profile->firstNameText() : QString();
    // An empty first name leaves the salutation alone, without the comma.
    return name.isEmpty() ? salutation : salutation + QStringLiteral(", ") + name;
}

QString HomeViewModel::dateText() const
{
    QString text = DateText::format(now(), QStringLiteral("EEEE d MMMM"));
    // Italian writes weekdays in lower case: "lunedì 3 marzo" becomes "Lunedì 3 marzo". The check
    // keeps at(0) in range.
    if (!text.isEmpty())
        text.replace(0, 1, text.at(0).toUpper());
    return text;
}

QByteArray HomeViewModel::photo() const
{
    return m_profile ? m_profile->photo() : QByteArray();
}

void HomeViewModel::drawPhrase()
{
    const int count = static_cast<int>(phrases().size());
    int index = static_cast<int>(QRandomGenerator::global()->bounded(count));
    // Draws until the index differs from the last one, which ends because the table holds more
    // than one phrase. Before the first draw the last index is -1 and matches nothing.
    while (index == s_lastPhrase)
        index = static_cast<int>(QRandomGenerator::global()->bounded(count));
    s_lastPhrase = index;
    m_phrase = phrases().at(index);
    Q_EMIT phraseChanged();
}

void HomeViewModel::lookAhead()
{
    m_look.ahead(m_store);
}

void HomeViewModel::appeared()
{
    m_look.drawn(m_store);
}

QList<CalEvent> HomeViewModel::events() const
{
    return m_calendar ? m_calendar->events() : QList<CalEvent>();
}

// Looks the event up at the time of the call and returns a copy, so callers keep no reference into
// a list the calendar may replace.
std::optional<CalEvent> HomeViewModel::event(const QString &id) const
{
    for (const CalEvent &ev : events())
        if (ev.id == id)
            return ev;
    return std::nullopt;
}

std::optional<Meeting> HomeViewModel::findMeeting(const QString &id) const
{
    if (!m_store)
        return std::nullopt;
    for (const Meeting &meeting : m_store->meetings())
        if (meeting.id == id)
            return meeting;
    return std::nullopt;
}

std::optional<Meeting> HomeViewModel::eventMeeting(const QString &eventID) const
{
    if (!m_store)
        return std::nullopt;
    const QList<Meeting> linked = m_store->meetings(eventID);
    // When several meetings are linked to the event, the first in the store's order stands for it.
    return linked.isEmpty() ? std::nullopt : std::optional<Meeting>(linked.first());
}

void HomeViewModel::recomputeStore()
{
    recomputeMemory();
    recomputeCalendar();
    recomputeToday();
    recomputeRecent();
}

// Tries todayWithAPast first and lastOpenPromise when that gives no line. The colour stays
// invalid, which memoryHasColor reports as false, unless the line has a project whose stored
// colour folderColorFromRaw recognises.
void HomeViewModel::recomputeMemory()
{
    std::optional<MemoryLine::Line> line;
    QColor colour;
    if (m_store) {
        line = MemoryLine::todayWithAPast(*m_store, events(), now());
        if (!line)
            line = MemoryLine::lastOpenPromise(*m_store);
        if (line && line->project) {
            const auto raw = m_store->folderColors().constFind(*line->project);
            if (raw != m_store->folderColors().cend())
                if (const std::optional<FolderColor> known = folderColorFromRaw(*raw))
                    colour = color(*known);
        }
    }
    // The colour is compared too, since a folder can be recoloured while the line stays the same.
    if (line == m_memory && colour == m_memoryColor)
        return;
    m_memory = line;
    m_memoryColor = colour;
    Q_EMIT memoryChanged();
}

void HomeViewModel::openMemory()
{
    // The meeting may have left the store since the line was computed.
    if (!m_memory || !findMeeting(m_memory->meetingID))
        return;
    // An empty file and line -1 tell the receiver that the memory names none.
    Q_EMIT openMemoryRequested(m_memory->meetingID, m_memory->file.value_or(QString()), m_memory->line.value_or(-1));
}

void HomeViewModel::setAskText(const QString &text)
{
    if (m_askText == text)
        return;
    m_askText = text;
    Q_EMIT askTextChanged();
}

bool HomeViewModel::canSend() const
{
    return !TextKit::trimSpacesAndTabs(m_askText).isEmpty();
}

void HomeViewModel::submitAsk()
{
    // Line breaks are trimmed as well, so a text made of blank lines ends here without a request.
    const QString question = TextKit::trimWhitespaceAndNewlines(m_askText);
    if (question.isEmpty())
        return;
    // The trimmed copy is already taken, so clearing the field does not touch the question, and
    // receivers of askRequested find the field empty.
    setAskText(QString());
    Q_EMIT askRequested(question);
}

QString HomeViewModel::bannerText() const
{
    if (!m_recorder)
        return {};
    // The order decides when several flags are on: recording hides the other two, and generating
    // notes hides transcribing.
    if (m_recorder->isRecording())
        return tr("Registrazione in corso…");
    if (m_recorder->isGeneratingNotes())
        return tr("Genero le note…");
    if (m_recorder->isTranscribing())
        return tr("Trascrizione in corso…");
    return {};
}

QString HomeViewModel::calendarState() const
{
    // "denied" needs a calendar that reports it; having no calendar, or any other access without
    // authorization, counts as "notAsked".
    if (!m_calendar || !m_calendar->authorized())
        return m_calendar && m_calendar->access() == CalendarBackend::Access::denied ? QStringLiteral("denied")
                                                                                     : QStringLiteral("notAsked");
    return m_calendar->events().isEmpty() ? QStringLiteral("empty") : QStringLiteral("events");
}

bool HomeViewModel::showCalendarPicker() const
{
    // With fewer than two calendars there is nothing to choose between.
    return m_calendar && m_calendar->authorized() && m_calendar->calendars().size() >= 2;
}

bool HomeViewModel::showingAllCalendars() const
{
    return m_calendar && m_calendar->isShowingAllCalendars();
}

void HomeViewModel::recomputeCalendar()
{
    QList<HomeRows::Row> calendars;
    QList<HomeRows::Row> rows;
    if (m_calendar) {
        for (const CalInfo &info : m_calendar->calendars())
            calendars.append({info.id, info.title, m_calendar->isCalendarSelected(info.id)});
        const QString systemLocale = QLocale::system().name();
        const QList<CalEvent> coming = m_calendar->events();
        // mid copes with a list shorter than shownEvents and gives what there is.
        for (const CalEvent &ev : coming.mid(0, shownEvents)) {
            // Looked up once for the two last columns; an event without a meeting gets an empty id
            // and no brief.
            const std::optional<Meeting> meeting = eventMeeting(ev.id);
            rows.append({ev.id,
                ev.title,
                DateText::format(ev.start, QStringLiteral("d"), systemLocale),
                DateText::format(ev.start, QStringLiteral("MMM")),
                tr("%1 – %2").arg(shortTime(ev.start), shortTime(ev.end)),
                ev.service.value_or(QString()),
                ev.meetingURL.has_value(),
                meeting ? meeting->id : QString(),
                meeting && MeetingStore::hasBrief(*meeting)});
        }
    }
    m_calendarRows->setRows(calendars);
    m_eventRows->setRows(rows);
    // Sent on every pass, because the state and the picker's flags are read straight from the
    // calendar and no earlier value is kept to compare with.
    Q_EMIT calendarStateChanged();
}

// Goes by calendar day, not by the minute: at 15:00, an action due today at 09:00 still reads
// "oggi" with its time, while one due yesterday at 23:59 is late.
QString HomeViewModel::dueLabel(const QDateTime &due, bool hasTime, const QDateTime &now)
{
    const QString time = hasTime ? QStringLiteral(" ") + shortTime(due) : QString();
    const QDate day = due.toLocalTime().date();
    if (day == now.toLocalTime().date())
        return tr("oggi") + time;
    if (due < startOfToday(now))
        return tr("in ritardo");
    return shortTime(due);
}

bool HomeViewModel::dueIsLate(const QDateTime &due, const QDateTime &now)
{
    return due < startOfToday(now);
}

namespace {

// From how many actions the day's are worked out ahead on a worker.
qsizetype s_todayAheadFrom = 4096;

} // namespace

qsizetype HomeViewModel::setTodayAheadFromForTests(qsizetype actions)
{
    return std::exchange(s_todayAheadFrom, actions);
}

bool HomeViewModel::todayWorkedOutAhead(MeetingStore &store, const QDate &day)
{
    return ActionsAhead<TodayActions>::of(store, &TodayActions::compute, s_todayAheadFrom).current(day).has_value();
}

void HomeViewModel::prepareToday(MeetingStore &store)
{
    (void)ActionsAhead<TodayActions>::of(store, &TodayActions::compute, s_todayAheadFrom);
}

void HomeViewModel::recomputeToday()
{
    // Clearing the flag also disarms a callback left by recomputeTodaySoon, which would otherwise
    // repeat this pass.
    m_todayWaiting = false;
    m_todayDay = now().toLocalTime().date();
    // placeToday judges actions against this bound, so it must move together with m_todayDay.
    m_tomorrow = TodayActions::tomorrowOf(m_todayDay);
    m_today.clear();
    if (m_store) {
        // Worked out ahead over a long list, else here.
        TodayActions today
            = ActionsAhead<TodayActions>::of(*m_store, &TodayActions::compute, s_todayAheadFrom).take(m_todayDay);
        // The runs and the positions come from one pass over one list and are replaced together;
        // onActionRows uses the runs to move the positions.
        m_todayRuns = std::move(today.runs);
        m_today = std::move(today.positions);
    }
    showToday();
}

// Needs a store, which onActionRows checks before calling. A result ready for today is taken at
// once, and so is the direct way when no worker is running; otherwise the pass is left to the
// worker's callback.
void HomeViewModel::recomputeTodaySoon()
{
    auto &ahead = ActionsAhead<TodayActions>::of(*m_store, &TodayActions::compute, s_todayAheadFrom);
    const QDate day = now().toLocalTime().date();
    if (ahead.current(day) || !ahead.workingOut()) {
        recomputeToday();
        return;
    }
    // A second change during the wait stops here, as the callback is already registered.
    if (std::exchange(m_todayWaiting, true))
        return;
    // These positions belong to a list that has changed, so they are dropped. m_todayRows is left
    // alone and the page keeps its rows until the callback runs.
    m_today.clear();
    m_todayRuns.reset();
    ahead.whenReady(this, [this] {
        // Another path may have run recomputeToday in the meantime and cleared the flag.
        if (m_todayWaiting)
            recomputeToday();
    });
}

void HomeViewModel::onActionRows(const RowChanges &changes)
{
    if (!m_store)
        return;
    // Past this many rows, making the list again costs less than placing each.
    constexpr qsizetype limit = 64;
    // Patching needs positions that are up to date and of the current day. The counts are added
    // up: 30 added and 30 changed rows are still patched, 40 and 30 go to the full pass.
    if (m_todayWaiting || now().toLocalTime().date() != m_todayDay
        || changes.added.size() + changes.changed.size() + changes.removed.size() > limit) {
        recomputeTodaySoon();
        recomputeMemory();
        return;
    }
    const QList<ActionItem> &all = m_store->actions();
    // Added, removed or reordered rows shift the positions of others, so those are renumbered
    // first. Rows that merely changed keep their positions and take the other branch.
    if (!changes.added.isEmpty() || !changes.removed.isEmpty() || changes.reordered) {
        // update alters the runs in place. When the list worked out ahead still shares them, they
        // are copied first, or its copy would change underneath it.
        if (!m_todayRuns)
            m_todayRuns = std::make_shared<MeetingRuns<ActionItem>>();
        else if (m_todayRuns.use_count() > 1)
            m_todayRuns = std::make_shared<MeetingRuns<ActionItem>>(*m_todayRuns);
        const auto remap = m_todayRuns->update(all, MeetingRuns<ActionItem>::meetingsOf(changes));
        // Without a usable mapping the old positions mean nothing, so the list is made again.
        if (!remap.ok) {
            recomputeToday();
            recomputeMemory();
            return;
        }
        // Carries the positions over to the new list and drops those mapped below zero. With {2,
        // 5}, 2 mapped to 3 and 5 mapped to -1, {3} is left.
        std::vector<qint32> kept;
        kept.reserve(m_today.size());
        for (const qint32 at : m_today)
            if (const qint32 moved = remap.to[size_t(at)]; moved >= 0)
                kept.push_back(moved);
        m_today = std::move(kept);
        // These come after the renumbering, because placeToday compares keys through positions in
        // the new list.
        for (const qint32 at : remap.fresh)
            placeToday(at);
    } else {
        for (const QString &id : changes.changed) {
            // Without runs, or with an id they do not know, the position cannot be found and the
            // full pass takes over.
            const qsizetype at = m_todayRuns ? m_todayRuns->find(all, id) : -1;
            if (at < 0) {
                recomputeToday();
                recomputeMemory();
                return;
            }
            placeToday(qint32(at));
        }
    }
    showToday();
    // The memory line reads the same store, so a change of actions may alter it too.
    recomputeMemory();
}

// Takes the position out before deciding whether it belongs, so a repeated call leaves no
// duplicate and an action that is no longer today's disappears. Expects m_today to hold positions
// in the store's current list, sorted by key.
void HomeViewModel::placeToday(qint32 at)
{
    const QList<ActionItem> &all = m_store->actions();
    // A linear search, since a changed action may have a new key and no longer sit where a binary
    // search would look. It must leave before the search below, which needs the rest in order.
    if (const auto found = std::find(m_today.begin(), m_today.end(), at); found != m_today.end())
        m_today.erase(found);
    if (!TodayActions::isToday(all.at(at), m_tomorrow))
        return;
    const auto key = TodayActions::key(all, at);
    // Finds the first entry whose key is not smaller: among keys 10, 20 and 30, a new 25 goes in
    // at index 2.
    const auto place = std::partition_point(m_today.cbegin(), m_today.cend(), [&](qint32 other) {
        return TodayActions::key(all, other) < key;
    });
    m_today.insert(m_today.begin() + (place - m_today.cbegin()), at);
}

void HomeViewModel::showToday()
{
    QList<HomeRows::Row> rows;
    if (m_store) {
        const QList<ActionItem> &all = m_store->actions();
        // Read once, so that the label and the late flag of the rows are judged at the same
        // moment.
        const QDateTime moment = now();
        // Texts are made for the shown actions alone; m_today keeps the rest, so that one can move
        // up when an earlier one leaves.
        for (size_t i = 0; i < m_today.size() && i < size_t(shownActions); ++i) {
            const ActionItem &item = all.at(m_today[i]);
            rows.append({item.id(),
                MarkdownText::plain(item.body()),
                item.meetingTitle,
                item.meetingID,
                item.due.isValid(),
                item.due.isValid() ? dueLabel(item.due, item.hasTime, moment) : QString(),
                item.due.isValid() && dueIsLate(item.due, moment)});
        }
    }
    m_todayRows->setRows(rows);
    // Seven actions show four and leave 3 here; four or fewer leave 0. Testing first also avoids a
    // negative count.
    m_moreToday = m_today.size() > size_t(shownActions) ? int(m_today.size()) - shownActions : 0;
    Q_EMIT todayChanged();
}

void HomeViewModel::recomputeRecent()
{
    QStringList ids;
    if (m_store)
        for (const Meeting &meeting : m_store->meetings().mid(0, shownRecent))
            ids.append(meeting.id);
    // Ids and their order are what is compared, so a meeting renamed in place raises no signal
    // here.
    if (ids == m_recentIDs)
        return;
    m_recentIDs = ids;
    Q_EMIT recentChanged();
}

void HomeViewModel::requestAccess()
{
    // The guarded pointer turns null when the calendar is deleted, and the request is then
    // dropped, as in the three methods below.
    if (m_calendar)
        m_calendar->requestAccess();
}

void HomeViewModel::openCalendarSettings()
{
    if (m_calendar)
        m_calendar->openSettings();
}

void HomeViewModel::showAllCalendars()
{
    if (m_calendar)
        m_calendar->showAllCalendars();
}

void HomeViewModel::toggleCalendar(const QString &id)
{
    if (m_calendar)
        m_calendar->toggleCalendar(id);
}

void HomeViewModel::brief(const QString &eventID)
{
    const std::optional<Meeting> meeting = eventMeeting(eventID);
    // A linked meeting that holds no brief still goes the other way, with the event's id instead
    // of the meeting's.
    if (meeting && MeetingStore::hasBrief(*meeting)) {
        Q_EMIT openRequested(meeting->id);
        return;
    }
    Q_EMIT briefRequested(eventID);
}

void HomeViewModel::openNote(const QString &eventID)
{
    std::optional<Meeting> meeting = eventMeeting(eventID);
    // A draft needs the event's title and link, so nothing happens when the event has left the
    // calendar.
    if (!meeting && m_store) {
        const std::optional<CalEvent> ev = event(eventID);
        if (!ev)
            return;
        const std::optional<QString> link
            = ev->meetingURL ? std::optional<QString>(ev->meetingURL->toString()) : std::nullopt;
        // The event's id is handed over because eventMeeting looks meetings up by it.
        std::expected<Meeting, StoreError> draft = m_store->newDraft(ev->title, ev->id, link);
        // The store told the user why it could not.
        if (!draft)
            return;
        meeting = *draft;
    }
    if (meeting)
        Q_EMIT openRequested(meeting->id);
}

void HomeViewModel::record(const QString &eventID)
{
    // An event gone from the calendar records nothing; one without a link is sent with an empty
    // string.
    const std::optional<CalEvent> ev = event(eventID);
    if (ev)
        Q_EMIT recordRequested(ev->title, ev->id, ev->meetingURL ? ev->meetingURL->toString() : QString());
}

void HomeViewModel::openAction(const QString &meetingID)
{
    // A row may name a meeting the store does not hold, and such an id is not passed on.
    if (findMeeting(meetingID))
        Q_EMIT openRequested(meetingID);
}

void HomeViewModel::openRecent(const QString &meetingID)
{
    Q_EMIT openRequested(meetingID);
}

QString HomeViewModel::eventLink(const QString &eventID) const
{
    const std::optional<CalEvent> ev = event(eventID);
    // Empty both for an unknown event and for one without a link, so callers cannot tell the two
    // apart.
    return ev && ev->meetingURL ? ev->meetingURL->toString() : QString();
}

bool HomeViewModel::autoRecordEnabled() const
{
    // Without a recorder the setting reads as off.
    return m_recorder && m_recorder->autoRecordEnabled();
}
