// The places on the page of the questions tab and the AI actions (their AI settings and the
// notes they read or save answers into), and the preparation of a call: the intent, the ready
// questions and the call link.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/base/TextKit.h"
#include "Core/files/PersonalNotes.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"

namespace {

// What the requests tell about the user, read from the profile at each use.
class ProfileFromDefaults final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
};

// The part of an event id after its first colon when that is not empty, else the whole id:
// the same meeting seen by two calendars agrees there.
QStringView matchKey(QStringView id)
{
    const qsizetype colon = id.indexOf(u':');
    return colon >= 0 && colon + 1 < id.size() ? id.mid(colon + 1) : id;
}

} // namespace

void MeetingDetailViewModel::connectQuestions()
{
    m_questions = new QuestionsTab(*m_context,
        *m_notice,
        m_store,
        {[this] { m_drafts->flushSaves(); },
            [this](const QString &text) { return m_drafts->appendToPersonalNotes(text); }},
        profile(),
        this);
    m_aiActions = new AIActions(
        *m_context,
        m_store,
        [this] { return m_drafts->aiNotesDraft(); },
        profile(),
        this);
    connect(m_drafts, &NoteDrafts::personalNotesChanged, this, [this] {
        m_questions->setNotes(m_drafts->personalNotes());
        Q_EMIT manualActionsChanged();
    });
    connect(m_drafts, &NoteDrafts::aiNotesDraftChanged, this, &MeetingDetailViewModel::manualActionsChanged);
    connect(m_drafts, &NoteDrafts::personalNotesChanged, this, &MeetingDetailViewModel::preparationChanged);
    for (auto signal : {&MeetingDetailViewModel::derivedChanged, &MeetingDetailViewModel::meetingChanged})
        connect(this, signal, this, &MeetingDetailViewModel::preparationChanged);
    setCalendar(&CalendarStore::shared());
}

void MeetingDetailViewModel::setCalendar(CalendarStore *calendar)
{
    if (m_calendar)
        disconnect(m_calendar, nullptr, this, nullptr);
    m_calendar = calendar;
    if (m_calendar)
        connect(m_calendar, &CalendarStore::eventsChanged, this, &MeetingDetailViewModel::preparationChanged);
    Q_EMIT preparationChanged();
}

void MeetingDetailViewModel::setEventsForTests(std::optional<QList<CalEvent>> events)
{
    m_testEvents = std::move(events);
    Q_EMIT preparationChanged();
}

void MeetingDetailViewModel::setAIOptions(const AIService::Options &options)
{
    m_questions->setAIOptions(options);
    m_aiActions->setAIOptions(options);
}

const ProfileContext &MeetingDetailViewModel::profile() const
{
    static const ProfileFromDefaults s_defaults;
    return m_profile ? *m_profile : s_defaults;
}

QList<CalEvent> MeetingDetailViewModel::calendarEvents() const
{
    if (m_testEvents)
        return *m_testEvents;
    return m_calendar ? m_calendar->events() : QList<CalEvent>();
}

bool MeetingDetailViewModel::apiKeyConfigured() const
{
    return m_recorder && m_recorder->apiKeyConfigured();
}

// ---- Preparation

void MeetingDetailViewModel::setIntentDraft(const QString &text)
{
    if (text == m_intentDraft)
        return;
    m_intentDraft = text;
    Q_EMIT intentDraftChanged();
}

void MeetingDetailViewModel::setShowBrief(bool on)
{
    if (on == m_showBrief)
        return;
    m_showBrief = on;
    Q_EMIT showBriefChanged();
}

std::optional<QString> MeetingDetailViewModel::firstAttendee() const
{
    if (!meeting() || !meeting()->eventId)
        return std::nullopt;
    for (const CalEvent &event : calendarEvents()) {
        if (event.id == *meeting()->eventId)
            return event.attendees.isEmpty() ? std::nullopt : std::optional(event.attendees.first());
    }
    return std::nullopt;
}

QStringList MeetingDetailViewModel::preparationPrompts() const
{
    QStringList prompts{tr("Cosa devo chiedere"), tr("Cos'è rimasto in sospeso")};
    if (const std::optional<QString> name = firstAttendee())
        prompts.append(tr("Domande per %1").arg(*name));
    return prompts;
}

bool MeetingDetailViewModel::isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

std::optional<QUrl> MeetingDetailViewModel::meetingCallURL() const
{
    if (!meeting())
        return std::nullopt;
    if (meeting()->meetingURL) {
        const QUrl own(*meeting()->meetingURL, QUrl::StrictMode);
        if (isWebLink(own))
            return own;
    }
    if (!meeting()->eventId || meeting()->eventId->isEmpty())
        return std::nullopt;
    const QStringView key = matchKey(*meeting()->eventId);
    const QList<CalEvent> events = calendarEvents();
    for (const CalEvent &event : events) {
        if (event.id.isEmpty() || matchKey(event.id) != key)
            continue;
        if (event.meetingURL && isWebLink(*event.meetingURL))
            return event.meetingURL;
        return std::nullopt;
    }
    return std::nullopt;
}

QString MeetingDetailViewModel::meetingCallURLText() const
{
    const std::optional<QUrl> url = meetingCallURL();
    return url ? url->toString() : QString();
}

bool MeetingDetailViewModel::autoRecordEnabled() const
{
    return m_recorder && m_recorder->autoRecordEnabled();
}

bool MeetingDetailViewModel::showsPrepareCard() const
{
    return meeting() && !hasRecording() && m_drafts->personalBlank();
}

bool MeetingDetailViewModel::showsPrepareButtons() const
{
    return meeting() && !hasRecording() && !m_drafts->personalBlank();
}

void MeetingDetailViewModel::writeIntent()
{
    const QString intent = TextKit::trimWhitespaceAndNewlines(m_intentDraft);
    if (intent.isEmpty())
        return;
    // The heading is the user's own, in the interface language: nothing looks for it.
    (void)m_drafts->appendToPersonalNotes(
        u"## "_qs + PersonalNotes::intentHeading() + u"\n\n"_qs + intent); // a failed write stays dirty
    setIntentDraft(QString());
}

void MeetingDetailViewModel::prepare()
{
    const QString intent = TextKit::trimWhitespaceAndNewlines(m_intentDraft);
    writeIntent();
    m_briefIntent = intent;
    m_drafts->flushSaves();
    // The brief writes "mynotes.md" and the page then takes the file in: notes not yet on
    // disk (the intent just typed among them) would be lost, so the sheet waits for them.
    if (m_drafts->personalDirty()) {
        m_notice->flash(tr("Le tue note non sono state salvate: il brief si apre quando lo sono."), true);
        Q_EMIT showBriefChanged();
        return;
    }
    m_showBrief = true;
    Q_EMIT showBriefChanged();
}

void MeetingDetailViewModel::askFromPreparation(const QString &question)
{
    writeIntent();
    m_drafts->flushSaves();
    setTab(Tab::ask);
    m_questions->setQuestion(question);
    m_questions->ask();
}

void MeetingDetailViewModel::briefUsed()
{
    refreshNoteText(QStringLiteral("mynotes.md"));
    m_drafts->setPersonalPreview(true);
    setShowBrief(false);
}
