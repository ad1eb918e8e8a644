/*
 * Gathers what a meeting's page shows: the record from the store, the texts read from its folder,
 * the chosen tab and the helper objects for drafts, questions, transcript, sharing and
 * attachments. The inputs come first, then appear() loads the files and picks the tab. After that
 * the store's signals lead to lookUpMeeting() and refreshDerived(), which read the record and
 * files again. derivedChanged() is the hub: properties and several helpers refresh on it.
 */
#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/formatter/TranscriptFormatter.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/SafeFileName.h"
#include "Core/files/index/SearchHighlight.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncConflicts.h"
#include "ui/detail/DraftCache.h"
#include "ui/theme/ClockText.h"
#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QVariantMap>

MeetingDetailViewModel::MeetingDetailViewModel(QObject *parent)
    : MeetingDetailViewModel(Services{}, parent)
{
}

// A service left null falls back to the shared one. The helpers created here take m_recorder,
// m_store, m_draftCache, m_timers and m_context, so those members must be declared ahead of the
// helpers that use them: members are initialised in order of declaration.
MeetingDetailViewModel::MeetingDetailViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_store(services.store ? services.store : &MeetingStore::shared())
    , m_recorder(services.recorder ? services.recorder : RecorderModel::shared())
    , m_theme(services.theme ? services.theme : &ThemeManager::shared())
    , m_draftCache(services.drafts ? services.drafts : &DraftCache::shared())
    , m_timers(services.timers ? services.timers : &TimerSource::system())
    , m_context(new MeetingPageContext(m_recorder, this))
    , m_notice(new PageNotice(*m_timers, this))
    , m_drafts(new NoteDrafts(*m_context, m_store, m_draftCache, *m_timers, this))
{
    // Every change of the store may have touched the note files: merge them in first, then
    // follow the meeting record (title, date, project) once the list is published.
    connect(m_store, &MeetingStore::objectWillChange, this, &MeetingDetailViewModel::reconcileFromDisk);
    // The record comes first because refreshDerived() reads from the folder it names.
    connect(m_store, &MeetingStore::meetingsReloaded, this, [this] {
        lookUpMeeting();
        refreshDerived();
    });
    if (m_recorder) {
        // These change only answers computed from the recorder, so derivedChanged() is enough and
        // no file is read again.
        for (auto signal : {&RecorderModel::isGeneratingNotesChanged,
                 &RecorderModel::apiKeyConfiguredChanged,
                 &RecorderModel::isTranscribingChanged,
                 &RecorderModel::isLiveSessionChanged,
                 &RecorderModel::activeMeetingIDChanged,
                 &RecorderModel::lastOutputChanged,
                 &RecorderModel::transcribeFailureChanged})
            connect(m_recorder, signal, this, &MeetingDetailViewModel::derivedChanged);
    }
    // Functions rather than values, so that Regeneration gets the transcript and detail level as
    // they are when it asks. The first one uses m_transcript, which connectTranscriptTab() creates
    // further down, so it must not be called before then.
    m_regeneration = new Regeneration(*m_context,
        m_store,
        m_drafts,
        {[this] { return shownTranscript(); }, [this] { return m_rawTranscript; }, [this] { return m_detailLevel; }},
        this);
    // Whether regenerating is offered follows the key, the transcript and the note being written.
    connect(this, &MeetingDetailViewModel::derivedChanged, m_regeneration, &Regeneration::offerChanged);
    connect(m_regeneration, &Regeneration::aiNoteReadAgain, this, &MeetingDetailViewModel::refreshDerived);
    // The AI-note tab reads all of these.
    for (auto signal : {&MeetingDetailViewModel::derivedChanged,
             &MeetingDetailViewModel::meetingChanged,
             &MeetingDetailViewModel::transcriptChanged,
             &MeetingDetailViewModel::settingsChanged})
        connect(this, signal, this, &MeetingDetailViewModel::aiTabChanged);
    for (auto signal :
        {&NoteDrafts::personalNotesChanged, &NoteDrafts::aiNotesDraftChanged, &NoteDrafts::unreadableChanged})
        connect(m_drafts, signal, this, &MeetingDetailViewModel::aiTabChanged);
    // What a merge could not take in is read again with the rest of the page's files.
    connect(m_drafts, &NoteDrafts::diskChangedDuringMerge, this, &MeetingDetailViewModel::reconcileFromDisk);
    // The personal tab's text is the personal draft.
    connect(m_drafts, &NoteDrafts::personalNotesChanged, this, [this] {
        // The other tabs' text does not come from the personal draft, so typing there needs no
        // refresh.
        if (m_tab == Tab::personal)
            Q_EMIT derivedChanged();
    });
    m_sharing = new PageSharing(*m_context,
        m_store,
        services.share ? services.share : std::make_shared<ShareServiceHttp>(),
        *m_notice,
        this);
    connectQuestions();
    connectTranscriptTab();
    m_banners
        = new ConflictBanners(*m_context, m_services.conflicts ? m_services.conflicts : &SyncConflicts::shared(), this);
    m_attachments = new AttachmentsTab(*m_context, *m_notice, {m_services.revealer, m_services.syncOn}, this);
    connect(this, &MeetingDetailViewModel::derivedChanged, m_attachments, &AttachmentsTab::refresh);
}

QString MeetingDetailViewModel::tabLabel(Tab tab)
{
    switch (tab) {
    case Tab::personal:
        return tr("Le mie note");
    case Tab::ai:
        return tr("Riassunto");
    case Tab::transcript:
        return tr("Trascrizione");
    case Tab::ask:
        return tr("Chiedi");
    }
    return {};
}

QVariantList MeetingDetailViewModel::tabOptions() const
{
    QVariantList options;
    for (Tab tab : {Tab::personal, Tab::ai, Tab::transcript, Tab::ask})
        options.append(QVariantMap{{QStringLiteral("value"), int(tab)}, {QStringLiteral("label"), tabLabel(tab)}});
    return options;
}

// ---- Inputs

void MeetingDetailViewModel::setMeetingID(const QString &id)
{
    if (id == m_meetingID)
        return;
    // Only the record is looked up here; the files are loaded by appear(). The signal below goes
    // out even when no record is found, since the id itself has changed.
    m_meetingID = id;
    lookUpMeeting();
    Q_EMIT meetingChanged();
}

void MeetingDetailViewModel::setHighlight(const QString &text)
{
    if (text == m_highlight)
        return;
    m_highlight = text;
    Q_EMIT highlightChanged();
}

void MeetingDetailViewModel::setFocusFile(const QString &file)
{
    // An empty name means no focus; appear() would otherwise take it for a file and open the
    // personal tab.
    const std::optional<QString> value = file.isEmpty() ? std::nullopt : std::optional(file);
    if (value == m_focusFile)
        return;
    m_focusFile = value;
    Q_EMIT focusChanged();
}

void MeetingDetailViewModel::setFocusLine(int line)
{
    const std::optional<int> value = line < 0 ? std::nullopt : std::optional(line);
    if (value == m_focusLine)
        return;
    m_focusLine = value;
    Q_EMIT focusChanged();
}

void MeetingDetailViewModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void MeetingDetailViewModel::lookUpMeeting()
{
    if (!m_store)
        return;
    const QList<Meeting> &meetings = m_store->meetings();
    const auto found = [&](const Meeting &record) {
        if (m_context->setMeeting(record))
            Q_EMIT meetingChanged();
    };
    // The index of the last hit is tried first and spares the search on most reloads. The id is
    // compared as well, because the list may have been reordered or shortened since.
    if (m_meetingIndex >= 0 && m_meetingIndex < meetings.size() && meetings.at(m_meetingIndex).id == m_meetingID) {
        found(meetings.at(m_meetingIndex));
        return;
    }
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        if (meetings.at(i).id == m_meetingID) {
            m_meetingIndex = i;
            found(meetings.at(i));
            return;
        }
    }
    // Forgets the old position, so the next call searches the list again.
    m_meetingIndex = -1;
    // Gone from the list (moved to the trash, say): the last record stays, so that the drafts
    // still know where they belonged, and the page shows nothing.
    if (meeting() && m_meetingID == meeting()->id)
        return;
    // Reached when the record still held belongs to another id, or there is none: it must not
    // stand in for the meeting asked for.
    m_context->setMeeting(std::nullopt);
    Q_EMIT meetingChanged();
}

// ---- Header

QString MeetingDetailViewModel::title() const
{
    return meeting() ? meeting()->title : QString();
}

QString MeetingDetailViewModel::dateText() const
{
    return meeting() ? MeetingStore::dateFormatter(meeting()->date) : QString();
}

QString MeetingDetailViewModel::durationText() const
{
    if (!meeting())
        return {};
    // A meeting without a known duration shows an empty text rather than a zero.
    const std::optional<double> seconds = MeetingStore::duration(*meeting());
    return seconds ? ClockText::clockString(*seconds) : QString();
}

QString MeetingDetailViewModel::projectName() const
{
    return meeting() ? meeting()->folderName.value_or(QString()) : QString();
}

bool MeetingDetailViewModel::hasRecording() const
{
    return meeting() && MeetingStore::hasRecording(*meeting());
}

void MeetingDetailViewModel::openDateEditor()
{
    // The editor starts from the meeting's own date, not from what an earlier, abandoned edit
    // left.
    if (meeting())
        setEditDate(meeting()->date);
    setShowDatePicker(true);
}

void MeetingDetailViewModel::setEditDay(const QDate &day)
{
    if (!day.isValid())
        return;
    // Only the day is replaced: picking the 9th for a meeting on the 5th at 14:30 gives the 9th at
    // 14:30.
    QDateTime date = m_editDate;
    date.setDate(day);
    setEditDate(date);
}

void MeetingDetailViewModel::saveDate()
{
    if (meeting() && m_store)
        (void)m_store->setDate(*meeting(), m_editDate);
    setShowDatePicker(false);
}

void MeetingDetailViewModel::setEditDate(const QDateTime &date)
{
    if (date == m_editDate)
        return;
    m_editDate = date;
    Q_EMIT editDateChanged();
}

void MeetingDetailViewModel::setShowDatePicker(bool on)
{
    if (on == m_showDatePicker)
        return;
    m_showDatePicker = on;
    Q_EMIT showDatePickerChanged();
}

// ---- State setters

void MeetingDetailViewModel::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // NoteDrafts knows two notes, so the transcript and question tabs count as the AI note being
    // in view.
    m_drafts->setNoteInView(tab == Tab::personal ? NoteDrafts::Note::personal : NoteDrafts::Note::ai);
    Q_EMIT tabChanged();
    Q_EMIT derivedChanged();
}

void MeetingDetailViewModel::setTabRaw(int raw)
{
    // Checked before the cast, since a number outside the range would name no tab.
    if (raw >= int(Tab::personal) && raw <= int(Tab::ask))
        setTab(Tab(raw));
}

// ---- Files

QString MeetingDetailViewModel::path(const QString &file) const
{
    // Without a meeting the path is empty, so callers check meeting() before using it on a file.
    return meeting() ? meeting()->folder + u'/' + file : QString();
}

QString MeetingDetailViewModel::readOrEmpty(const QString &file) const
{
    return meeting() ? FileIO::readText(path(file)).text : QString();
}

// ---- The appearance load

void MeetingDetailViewModel::appear()
{
    // Everything below reads from the record's folder or passes the record on, so it has to be
    // current first.
    lookUpMeeting();
    // Stays false while the files load and the tab is being picked, and turns true just before the
    // drafts are opened.
    m_appeared = false;
    // Must come before selectTabForHighlight(), which searches the drafts for the terms.
    m_drafts->load();
    // Any focus file other than the AI note leads to the personal tab; either way the note opens
    // in preview.
    if (m_focusFile) {
        if (*m_focusFile == QLatin1String("notes.md")) {
            setTab(Tab::ai);
            m_drafts->setAiPreview(true);
        } else {
            setTab(Tab::personal);
            m_drafts->setPersonalPreview(true);
        }
    }
    if (meeting() && m_store) {
        m_templateID = m_store->templateID(*meeting());
        m_detailLevel = m_store->detail(*meeting());
        m_questions->load();
        m_sharing->appear();
    }
    m_transcript->load();
    // Read before refreshDerived(), which takes this copy instead of reading the file again.
    m_cachedTranscript = readOrEmpty(QStringLiteral("transcript.txt"));
    Q_EMIT transcriptChanged();
    // The last word on the tab: without a recording it is the personal one, whatever the focus
    // file said. With one, a highlight that is found overrides the focus file's tab, and one that
    // is not found leaves it.
    if (!hasRecording())
        setTab(Tab::personal);
    selectTabForHighlight();
    m_appeared = true;
    m_drafts->open();
    refreshDerived();
    watchMeetingFiles();
}

bool MeetingDetailViewModel::containsTerm(const QString &text, const QStringList &terms) const
{
    // Only the text is folded here; the terms are compared as they come, so they must already be
    // folded the same way. One term found is enough.
    const QString folded = TextKit::fold(text);
    return std::ranges::any_of(terms, [&](const QString &term) { return folded.contains(term); });
}

void MeetingDetailViewModel::selectTabForHighlight()
{
    const QStringList terms = SearchHighlight::terms(m_highlight);
    if (terms.isEmpty())
        return;
    // The first text with a match wins, in the order AI note, transcript, personal notes: a term
    // found in both the transcript and the personal notes opens the transcript.
    if (containsTerm(m_drafts->aiNotesDraft(), terms))
        setTab(Tab::ai);
    else if (containsTerm(readOrEmpty(QStringLiteral("transcript.txt")), terms))
        setTab(Tab::transcript);
    else if (containsTerm(m_drafts->personalNotes(), terms))
        setTab(Tab::personal);
}

// Reads again from disk what the page derives from its files, then announces it once, when all the
// fields agree with each other. Without a meeting the texts read from files come out empty and the
// flags false.
void MeetingDetailViewModel::refreshDerived()
{
    m_savedAINote = readOrEmpty(QStringLiteral("notes.md"));
    // The copy kept by appear() has precedence; the file is read only while that copy is empty, as
    // when the transcript is written after the page was opened.
    m_rawTranscript = m_cachedTranscript.isEmpty() ? readOrEmpty(QStringLiteral("transcript.txt")) : m_cachedTranscript;
    m_hasAudio = meeting() && MeetingAudio::hasAudio(meeting()->folder);
    // Any one of the three files is enough.
    m_recoverableAudio = meeting()
        && std::ranges::any_of(
            QStringList{QStringLiteral("mixed_16k.wav"), QStringLiteral("system.wav"), QStringLiteral("mic.wav")},
            [this](const QString &file) { return FileIO::exists(path(file)); });
    m_hasTranscriptFile = meeting() && FileIO::exists(path(QStringLiteral("transcript.txt")));
    Q_EMIT derivedChanged();
}

QString MeetingDetailViewModel::shownTranscript() const
{
    // The formatted text is used only while the transcript tab shows it; otherwise the raw one is.
    return m_transcript->showsFormattedText() ? m_transcript->formattedTranscript() : m_rawTranscript;
}

QString MeetingDetailViewModel::tabText() const
{
    switch (m_tab) {
    case Tab::personal:
        return m_drafts->personalNotes();
    case Tab::ai:
        // The text of the file as last read, not the draft being edited.
        return m_savedAINote;
    case Tab::transcript:
        return shownTranscript();
    case Tab::ask:
        // The conversation has no single text, so copying from this tab puts an empty one on the
        // clipboard.
        return {};
    }
    return {};
}

// ---- The toolbar row

QString MeetingDetailViewModel::exportName() const
{
    return SafeFileName::make(title(), 60);
}

QString MeetingDetailViewModel::wordExportName() const
{
    // The suffix keeps a transcript's export from taking the same name as the note's.
    return m_tab == Tab::transcript ? exportName() + tr(" - trascrizione") : exportName();
}

bool MeetingDetailViewModel::showsGeneratingProgress() const
{
    // Shown only away from the AI tab, where the note itself is being written.
    return generatingNotes() && m_tab != Tab::ai;
}

bool MeetingDetailViewModel::offersDebrief() const
{
    // Needs a recorder with a configured key and a transcript to work from.
    return m_recorder && m_recorder->apiKeyConfigured() && !m_rawTranscript.isEmpty();
}

bool MeetingDetailViewModel::recorderBusy() const
{
    // A note being written holds up no transcription: only the capture and the transcriber do.
    return m_recorder && m_recorder->captureBusy();
}

bool MeetingDetailViewModel::liveSession() const
{
    return m_recorder && m_recorder->isLiveSession();
}

void MeetingDetailViewModel::copySummary()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Copies the saved AI note whichever tab is open, unlike copyTabText().
    clipboard->setText(m_savedAINote);
    m_notice->flash(tr("Riepilogo copiato"));
}

void MeetingDetailViewModel::copyTabText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(tabText());
}

void MeetingDetailViewModel::enlargeText()
{
    if (m_theme)
        m_theme->setTextSize(larger(m_theme->textSize()));
}

void MeetingDetailViewModel::reduceText()
{
    if (m_theme)
        m_theme->setTextSize(smaller(m_theme->textSize()));
}

void MeetingDetailViewModel::openFolder()
{
    if (meeting())
        QDesktopServices::openUrl(QUrl::fromLocalFile(meeting()->folder));
}

// ---- The transcript tab

void MeetingDetailViewModel::connectTranscriptTab()
{
    // Signals run both ways between the page and this tab. shownTextChanged() raises
    // derivedChanged(), which calls setFiles(); formatChanged() raises transcriptChanged(), which
    // calls refresh(). So setFiles() and refresh() must not emit those signals when nothing has
    // changed, or the two sides would call each other without end.
    m_transcript = new TranscriptTab(*m_context,
        m_store,
        m_services.formatter ? m_services.formatter : &TranscriptFormatter::shared(),
        this);
    // The tab's choice of form is the transcript the page shows and writes notes from.
    connect(m_transcript, &TranscriptTab::formatChanged, this, &MeetingDetailViewModel::transcriptChanged);
    connect(m_transcript, &TranscriptTab::shownTextChanged, this, &MeetingDetailViewModel::derivedChanged);
    // A finished transcription has written new files, so they are read again rather than only
    // announced.
    connect(m_transcript, &TranscriptTab::transcribed, this, &MeetingDetailViewModel::refreshDerived);
    // With m_transcript as the context object the connection ends when the tab is destroyed. The
    // tab gets the facts about the files from here and so agrees with what refreshDerived() last
    // found.
    connect(this, &MeetingDetailViewModel::derivedChanged, m_transcript, [this] {
        m_transcript->setFiles({!m_rawTranscript.isEmpty(), m_hasAudio, m_recoverableAudio});
    });
    connect(this, &MeetingDetailViewModel::transcriptChanged, m_transcript, &TranscriptTab::refresh);
}
