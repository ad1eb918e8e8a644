/*
 * Lists the permissions the guide asks for, one row per key, with the text and state of each.
 * Member variables hold the states, and rebuild() makes fresh rows from them and from the calendar
 * store. The constructor reads only the speech state from the source; refresh() asks for the rest
 * and is run again whenever the application becomes active. The notification state arrives through
 * a callback and setState(), which changes its row in place. grant() and openSettings() act on a
 * row's key.
 */
#include "maintenance/PermissionsStepModel.h"

#include "Core/services/CalendarStore.h"

#include <QGuiApplication>

namespace {

// Read when a model is constructed with the default source; a model that already exists keeps the
// copy it took.
std::optional<PermissionsStepModel::Source> s_default;

// These words are what StateRole hands to the view, and control() compares against them, so a
// change has to be made in both places.
QString stateName(PermissionsStepModel::State state)
{
    switch (state) {
    case PermissionsStepModel::State::granted:
        return u"granted"_qs;
    case PermissionsStepModel::State::denied:
        return u"denied"_qs;
    case PermissionsStepModel::State::unavailable:
        return u"unavailable"_qs;
    case PermissionsStepModel::State::notDetermined:
        break;
    }
    return u"notDetermined"_qs;
}

} // namespace

void PermissionsStepModel::setDefaultSource(Source source)
{
    s_default = std::move(source);
}

PermissionsStepModel::Source PermissionsStepModel::defaultSource()
{
    if (s_default)
        return *s_default;
    // This desktop asks for no grant of the microphone, the screen's audio or reminders.
    Source source;
    source.microphone = [] { return State::granted; };
    source.screen = [] { return State::granted; };
    source.reminders = [] { return State::granted; };
    // No value leaves the speech row out altogether.
    source.speech = [] { return std::nullopt; };
    // Answers during the call itself, so code that passes a callback must cope with it running
    // before the call returns.
    source.notifications = [](QObject *, std::function<void(State)> done) { done(State::notDetermined); };
    // Reports an answer at once, which makes grant() go straight on to refresh().
    source.requestNotifications = [](QObject *, std::function<void()> answered) { answered(); };
    source.openSettings = [](const QString &) {};
    return source;
}

PermissionsStepModel::PermissionsStepModel(QObject *parent)
    : PermissionsStepModel(defaultSource(), CalendarStore::shared(), parent)
{
}

PermissionsStepModel::PermissionsStepModel(Source source, CalendarStore &calendar, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(std::move(source))
    , m_calendar(&calendar)
{
    // Authorization changes the calendar row as well as the picker, hence the rebuild; the two
    // signals connected below touch the picker alone.
    connect(&calendar, &CalendarStore::authorizedChanged, this, [this] {
        rebuild();
        Q_EMIT calendarsChanged();
    });
    connect(&calendar, &CalendarStore::calendarsChanged, this, &PermissionsStepModel::calendarsChanged);
    connect(&calendar, &CalendarStore::selectedCalendarIDsChanged, this, &PermissionsStepModel::calendarsChanged);
    // The cast gives null under a plain QCoreApplication, which has no activation signal to
    // follow.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // A change made elsewhere shows when the user comes back.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    }
    // Speech is read before the first rebuild() because it decides how many rows there are. The
    // other source states keep their initial values until refresh().
    m_speech = m_source.speech ? m_source.speech() : std::nullopt;
    rebuild();
}

PermissionsStepModel::State PermissionsStepModel::calendarState() const
{
    if (!m_calendar)
        return State::notDetermined;
    if (m_calendar->authorized())
        return State::granted;
    // Reached only when the store is not authorized. Any access other than denied reads as not yet
    // determined.
    return m_calendar->access() == CalendarBackend::Access::denied ? State::denied : State::notDetermined;
}

void PermissionsStepModel::rebuild()
{
    QList<Row> rows;
    // The fields go in by position: key, symbol, title, detail, state, hint.
    rows.append({u"microphone"_qs,
        u"mic.fill"_qs,
        tr("Microfono"),
        m_mic == State::unavailable
            ? tr("Nessun server audio risponde: avvia PulseAudio o PipeWire (con pipewire-pulse) per registrare.")
            : tr("Per registrare la tua voce durante le call."),
        m_mic,
        false});
    // The hint is on only when the user has asked and the state is still neither granted nor
    // unavailable.
    rows.append({u"screen"_qs,
        u"rectangle.on.rectangle"_qs,
        tr("Audio del sistema"),
        tr("Per catturare l'audio dell'interlocutore: quello che esce dal computer, preso dal server audio. Senza, "
           "registri comunque il tuo microfono."),
        m_screen,
        m_screen != State::granted && m_screen != State::unavailable && m_screenRequested});
    // This row shifts those after it: the calendar is row 3 with speech and row 2 without. Look
    // rows up by key, not by number.
    if (m_speech) {
        rows.append({u"speech"_qs,
            u"waveform"_qs,
            u"Trascrizione in tempo reale"_qs,
            u"Facoltativo. Per vedere il testo mentre parli, elaborato in locale. Puoi disattivarla nelle Impostazioni."_qs,
            *m_speech,
            false});
    }
    rows.append({u"calendar"_qs,
        u"calendar"_qs,
        tr("Calendario"),
        tr("Per mostrare i prossimi incontri e agganciare le note agli eventi: i file .ics e le cartelle vdir in "
           "~/.local/share/Norvane/calendars, e i calendari a cui ti abboni."),
        calendarState(),
        false});
    rows.append({u"notifications"_qs,
        u"bell.fill"_qs,
        tr("Notifiche"),
        m_notif == State::unavailable ? tr(
            "Nessun servizio di notifiche risponde su questo desktop: gli avvisi restano nella finestra di Norvane.")
                                      : tr("Per avvisarti mentre registra e quando rileva una call."),
        m_notif,
        false});
    rows.append({u"reminders"_qs,
        u"checklist"_qs,
        tr("Promemoria"),
        tr("Facoltativo. Per trasformare le azioni con scadenza in promemoria nell'elenco «Norvane» dei promemoria "
           "(vdir, sincronizzabile con CalDAV)."),
        m_reminders,
        false});
    // The rows are complete before the reset starts, so a view never sees a half-built list. A
    // reset makes views drop their delegates and indexes, unlike the single-row change in
    // setState().
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PermissionsStepModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant PermissionsStepModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid or outdated row number before at() would assert on it.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case SymbolRole:
        return row.symbol;
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case StateRole:
        // For the screen row, denied and notDetermined are replaced by whether the user has asked.
        // A raw denied shows as notDetermined before grant("screen"), and a raw notDetermined
        // shows as denied after it.
        return stateName(row.key == u"screen"_qs && row.state != State::granted && row.state != State::unavailable
                ? (m_screenRequested ? State::denied : State::notDetermined)
                : row.state);
    case HintRole:
        return row.hint;
    case MissingRole:
        return row.key == u"notifications"_qs ? tr("Nessun servizio") : tr("Nessun server audio");
    default:
        return {};
    }
}

QHash<int, QByteArray> PermissionsStepModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks them. QML items already have a
    // property called "state", which "permissionState" does not collide with.
    return {{KeyRole, "key"},
        {SymbolRole, "symbol"},
        {TitleRole, "title"},
        {DetailRole, "detail"},
        {StateRole, "permissionState"},
        {HintRole, "hint"},
        {MissingRole, "missing"}};
}

QStringList PermissionsStepModel::keys() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out.append(row.key);
    return out;
}

std::optional<PermissionsStepModel::State> PermissionsStepModel::state(const QString &key) const
{
    // Gives the row's raw state, without the adjustment data() makes for the screen, so it can
    // differ from what the view shows.
    for (const Row &row : m_rows)
        if (row.key == key)
            return row.state;
    return std::nullopt;
}

QString PermissionsStepModel::control(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key != key)
            continue;
        // Goes through data() so that the button agrees with the state shown, the screen's rule
        // included. A screen that is denied but was not asked for yet offers "Consenti", and "Apri
        // Impostazioni" afterwards.
        const QString shown = data(index(static_cast<int>(i)), StateRole).toString();
        if (shown == u"granted"_qs)
            return tr("Concesso");
        if (shown == u"unavailable"_qs)
            return data(index(static_cast<int>(i)), MissingRole).toString();
        return shown == u"denied"_qs ? tr("Apri Impostazioni") : tr("Consenti");
    }
    return {};
}

QVariantList PermissionsStepModel::calendars() const
{
    QVariantList out;
    if (!m_calendar)
        return out;
    for (const CalInfo &info : m_calendar->calendars()) {
        out.append(QVariantMap{{u"id"_qs, info.id},
            {u"title"_qs, info.title},
            {u"selected"_qs, m_calendar->isCalendarSelected(info.id)}});
    }
    return out;
}

bool PermissionsStepModel::showCalendarPicker() const
{
    // With fewer than two calendars there is nothing to choose between.
    return m_calendar && m_calendar->authorized() && m_calendar->calendars().size() >= 2;
}

bool PermissionsStepModel::isCalendarSelected(const QString &id) const
{
    return m_calendar && m_calendar->isCalendarSelected(id);
}

void PermissionsStepModel::toggleCalendar(const QString &id)
{
    if (m_calendar)
        m_calendar->toggleCalendar(id);
}

void PermissionsStepModel::setState(const QString &key, State state)
{
    // Only these two keys also update their member. For any other key the change lives in the row
    // alone, and the next rebuild() overwrites it.
    if (key == u"notifications"_qs)
        m_notif = state;
    else if (key == u"reminders"_qs)
        m_reminders = state;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // An unchanged state sends no signal. dataChanged without a role list tells the view to
        // read all roles of the row again.
        if (m_rows.at(i).key == key && m_rows.at(i).state != state) {
            m_rows[i].state = state;
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at);
        }
    }
}

void PermissionsStepModel::refresh()
{
    // Each reader is optional; where one is missing, the last known state stays.
    if (m_source.microphone)
        m_mic = m_source.microphone();
    if (m_source.screen)
        m_screen = m_source.screen();
    if (m_source.reminders)
        m_reminders = m_source.reminders();
    if (m_source.speech)
        m_speech = m_source.speech();
    // Comes before rebuild(), which takes the calendar's state from the store.
    if (m_calendar)
        m_calendar->loadIfAuthorized();
    // Shows the previous notification state meanwhile; the answer then updates its row alone.
    // Rebuilding after the query instead would add a reset on top of an answer given at once.
    rebuild();
    if (m_source.notifications) {
        // The answer may come after the model is destroyed; the guarded pointer is then null and
        // the answer is dropped.
        const QPointer<PermissionsStepModel> self(this);
        m_source.notifications(this, [self](State state) {
            if (self)
                self->setState(u"notifications"_qs, state);
        });
    }
}

void PermissionsStepModel::grant(const QString &key)
{
    if (key == u"screen"_qs) {
        // Must be set before refresh(), whose rebuild() uses it for the hint.
        m_screenRequested = true;
        refresh();
    } else if (key == u"calendar"_qs) {
        if (m_calendar)
            m_calendar->requestAccess();
    } else if (key == u"notifications"_qs && m_source.requestNotifications) {
        const QPointer<PermissionsStepModel> self(this);
        // The callback carries no state, so refresh() queries the source again to learn the
        // outcome.
        m_source.requestNotifications(this, [self] {
            if (self)
                self->refresh();
        });
    } else {
        // Microphone, speech, reminders and unknown keys make no request and just read the states
        // again, as do notifications without a requester.
        refresh();
    }
}

void PermissionsStepModel::openSettings(const QString &key)
{
    if (key == u"calendar"_qs) {
        // The calendar is handled by its store and returns here, so the source's openSettings is
        // not called for it.
        if (m_calendar)
            m_calendar->openSettings();
        return;
    }
    // Built once, on the first call that gets this far. A key without an entry passes an empty
    // text to the source.
    static const QHash<QString, QString> panes{{u"microphone"_qs, u"Privacy_Microphone"_qs},
        {u"screen"_qs, u"Privacy_ScreenCapture"_qs},
        {u"speech"_qs, u"Privacy_SpeechRecognition"_qs},
        {u"reminders"_qs, u"Privacy_Reminders"_qs},
        {u"notifications"_qs, u"notifications"_qs}};
    if (m_source.openSettings)
        m_source.openSettings(panes.value(key));
}
