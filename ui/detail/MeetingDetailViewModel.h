#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/SummaryDetail.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/files/QAPair.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/CalEvent.h"
#include "Core/store/Meeting.h"
#include "ui/detail/AIActions.h"
#include "ui/detail/AttachmentsTab.h"
#include "ui/detail/ConflictBanners.h"
#include "ui/detail/MeetingPageContext.h"
#include "ui/detail/NoteDrafts.h"
#include "ui/detail/PageNotice.h"
#include "ui/detail/PageSharing.h"
#include "ui/detail/QuestionsTab.h"
#include "ui/detail/Regeneration.h"
#include "ui/detail/TranscriptTab.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class DraftCache;
class FolderRevealer;
class MeetingStore;
class ProfileContext;
class RecorderModel;
class ShareServiceHttp;
class SyncConflicts;
class ThemeManager;
class TranscriptFormatter;
class WhisperTranscriber;

// The page of one meeting: its state, the load that runs when it is shown, the opening tab and
// the texts it derives from disk. The two note drafts are its NoteDrafts (`drafts`). The QML
// page binds it; every rule a test must reach lives here or in the objects it holds.
class MeetingDetailViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Inputs, set by the page before it is shown.
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingChanged)
    Q_PROPERTY(QString highlight READ highlight WRITE setHighlight NOTIFY highlightChanged)
    Q_PROPERTY(QString focusFile READ focusFile WRITE setFocusFile NOTIFY focusChanged)
    Q_PROPERTY(int focusLine READ focusLine WRITE setFocusLine NOTIFY focusChanged)
    // The page has drawn its first frame: what follows the note on screen is made from then on.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The meeting and its header.
    Q_PROPERTY(bool found READ found NOTIFY meetingChanged)
    Q_PROPERTY(QString title READ title NOTIFY meetingChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY meetingChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY meetingChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY meetingChanged)
    Q_PROPERTY(bool hasRecording READ hasRecording NOTIFY derivedChanged)
    // The two note drafts, their previews and their history sheet.
    Q_PROPERTY(NoteDrafts *drafts READ drafts CONSTANT)
    Q_PROPERTY(int tab READ tabRaw WRITE setTabRaw NOTIFY tabChanged)
    // Texts derived from disk.
    Q_PROPERTY(QString savedAINote READ savedAINote NOTIFY derivedChanged)
    Q_PROPERTY(QString rawTranscript READ rawTranscript NOTIFY derivedChanged)
    Q_PROPERTY(QString shownTranscript READ shownTranscript NOTIFY derivedChanged)
    Q_PROPERTY(QString tabText READ tabText NOTIFY derivedChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY derivedChanged)
    Q_PROPERTY(bool recoverableAudio READ recoverableAudio NOTIFY derivedChanged)
    Q_PROPERTY(bool interruptedRecording READ interruptedRecording NOTIFY derivedChanged)
    // The toolbar row and its menus.
    Q_PROPERTY(QString exportName READ exportName NOTIFY meetingChanged)
    Q_PROPERTY(QString wordExportName READ wordExportName NOTIFY derivedChanged)
    Q_PROPERTY(bool showsGeneratingProgress READ showsGeneratingProgress NOTIFY derivedChanged)
    Q_PROPERTY(bool offersDebrief READ offersDebrief NOTIFY derivedChanged)
    Q_PROPERTY(bool recorderBusy READ recorderBusy NOTIFY derivedChanged)
    Q_PROPERTY(bool liveSession READ liveSession NOTIFY derivedChanged)
    // The page's notice line, shared by the concerns that report how an action went.
    Q_PROPERTY(PageNotice *notice READ notice CONSTANT)
    // The date editor.
    Q_PROPERTY(bool showDatePicker READ showDatePicker WRITE setShowDatePicker NOTIFY showDatePickerChanged)
    Q_PROPERTY(QDateTime editDate READ editDate WRITE setEditDate NOTIFY editDateChanged)
    // The two note tabs (MeetingDetailViewModelTabs.cpp).
    Q_PROPERTY(int personalFocusLine READ personalFocusLine NOTIFY focusChanged)
    Q_PROPERTY(int aiFocusLine READ aiFocusLine NOTIFY focusChanged)
    Q_PROPERTY(int aiContent READ aiContentRaw NOTIFY aiTabChanged)
    Q_PROPERTY(int aiBanner READ aiBannerRaw NOTIFY aiTabChanged)
    Q_PROPERTY(int aiEmptyArea READ aiEmptyAreaRaw NOTIFY aiTabChanged)
    Q_PROPERTY(bool generatingNotes READ generatingNotes NOTIFY derivedChanged)
    Q_PROPERTY(bool aiReadOnly READ generatingNotes NOTIFY derivedChanged)
    Q_PROPERTY(bool offersGenerateAnyway READ offersGenerateAnyway NOTIFY aiTabChanged)
    Q_PROPERTY(QString transcriptionFailureText READ transcriptionFailureText NOTIFY aiTabChanged)
    Q_PROPERTY(bool mayTranscribeAgain READ mayTranscribeAgain NOTIFY aiTabChanged)
    Q_PROPERTY(QStringList templateNames READ templateNames CONSTANT)
    Q_PROPERTY(int templateIndex READ templateIndex NOTIFY settingsChanged)
    Q_PROPERTY(QString templateName READ templateName NOTIFY settingsChanged)
    Q_PROPERTY(QStringList detailLabels READ detailLabels CONSTANT)
    Q_PROPERTY(int detailIndex READ detailIndex NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList moments READ moments NOTIFY aiTabChanged)
    Q_PROPERTY(QString audioPath READ audioPath NOTIFY derivedChanged)
    Q_PROPERTY(QStringList highlightTerms READ highlightTerms NOTIFY highlightChanged)
    Q_PROPERTY(QStringList ownerNames READ ownerNames NOTIFY meetingChanged)

public:
    enum class Tab { personal = 0, ai = 1, transcript = 2, ask = 3 };
    Q_ENUM(Tab)
    // What the AI-note tab shows in full: the note, or one of the panels before it.
    enum class AIContent { note = 0, transcribing = 1, insufficient = 2, transcriptionFailed = 3 };
    Q_ENUM(AIContent)
    // The one banner above the AI note, the first whose condition holds.
    enum class AIBanner { none = 0, generating = 1, notesChanged = 2, truncated = 3, staleShare = 4 };
    Q_ENUM(AIBanner)
    // What the rendered AI-note card holds.
    enum class AIEmptyArea { note = 0, noKey = 1, noTranscript = 2, notGenerated = 3 };
    Q_ENUM(AIEmptyArea)
    // Fewer words than this, with no note written, and the recording is too short for one.
    static constexpr int minimumWords = 20;
    // A moment replays from this many seconds before it.
    static constexpr double momentLead = 40;

    // What the page uses; every one may be left out (the shared instances are taken).
    struct Services {
        MeetingStore *store = nullptr;
        RecorderModel *recorder = nullptr;
        TranscriptFormatter *formatter = nullptr;
        ThemeManager *theme = nullptr;
        DraftCache *drafts = nullptr;
        TimerSource *timers = nullptr;
        std::shared_ptr<ShareServiceHttp> share;
        // Where the page looks for whisper's files when it tells what is missing; null: the application's.
        const WhisperTranscriber *whisper = nullptr;
        // The meetings whose sync kept two versions; null: the shared sets.
        SyncConflicts *conflicts = nullptr;
        // Shows a file in the file manager; null: the desktop's over D-Bus.
        std::shared_ptr<FolderRevealer> revealer;
        // Whether sync runs and the user turned it on; none: the sync engine's answer.
        std::optional<bool> syncOn;
    };

    explicit MeetingDetailViewModel(QObject *parent = nullptr);
    MeetingDetailViewModel(Services services, QObject *parent = nullptr);
    // A page that goes away writes its drafts; what they could not write stays in the cache.
    ~MeetingDetailViewModel() override;

    // The tab labels, in the order of the tab row.
    [[nodiscard]] static QString tabLabel(Tab tab);
    Q_INVOKABLE [[nodiscard]] QVariantList tabOptions() const;

    QString meetingID() const { return m_meetingID; }
    void setMeetingID(const QString &id);
    QString highlight() const { return m_highlight; }
    void setHighlight(const QString &text);
    QString focusFile() const { return m_focusFile.value_or(QString()); }
    void setFocusFile(const QString &file);
    int focusLine() const { return m_focusLine.value_or(-1); }
    void setFocusLine(int line);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    bool found() const { return meeting().has_value(); }
    const std::optional<Meeting> &meeting() const { return m_context->meeting(); }
    const MeetingPageContext &context() const { return *m_context; }
    QString title() const;
    QString dateText() const;
    QString durationText() const;
    QString projectName() const;
    bool hasRecording() const;

    NoteDrafts *drafts() const { return m_drafts; }
    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    int tabRaw() const { return int(m_tab); }
    void setTabRaw(int raw);

    QString savedAINote() const { return m_savedAINote; }
    QString rawTranscript() const { return m_rawTranscript; }
    QString shownTranscript() const;
    QString tabText() const;
    bool hasAudio() const { return m_hasAudio; }
    bool recoverableAudio() const { return m_recoverableAudio; }
    QString cachedTranscript() const { return m_cachedTranscript; }
    QString templateID() const { return m_templateID; }
    SummaryDetail detailLevel() const { return m_detailLevel; }

    QString exportName() const;
    QString wordExportName() const;
    bool showsGeneratingProgress() const;
    bool offersDebrief() const;
    bool recorderBusy() const;
    bool liveSession() const;
    PageNotice *notice() const { return m_notice; }

    bool showDatePicker() const { return m_showDatePicker; }
    void setShowDatePicker(bool on);
    QDateTime editDate() const { return m_editDate; }
    void setEditDate(const QDateTime &date);

    // ---- Loading (MeetingDetailViewModel.cpp)

    // The appearance load: drafts and baselines from disk, the opening tab, the side files.
    Q_INVOKABLE void appear();
    void selectTabForHighlight();
    // Re-reads what the page derives from disk (the saved note, the transcript, the recorder's state).
    void refreshDerived();

    // ---- Header and menus

    Q_INVOKABLE void openDateEditor();
    // The day of the editor's date (the time of day is kept).
    Q_INVOKABLE void setEditDay(const QDate &day);
    Q_INVOKABLE void saveDate();
    Q_INVOKABLE void copySummary();
    Q_INVOKABLE void copyTabText();
    Q_INVOKABLE void enlargeText();
    Q_INVOKABLE void reduceText();
    Q_INVOKABLE void openFolder();

    // ---- The drafts and the files (MeetingDetailViewModelSaving.cpp)

    // The drafts, the transcript and the chat as the disk holds them now.
    void reconcileFromDisk();
    // The draft of that file read again after a write of the store, and what the page derives.
    void refreshNoteText(const QString &file);

    // Line edits of the store on the page's behalf: the drafts are written first, and an edit
    // of a file whose draft could not be written is refused (false) and the draft kept.
    Q_INVOKABLE bool toggleTodo(const QString &file, int line);
    Q_INVOKABLE bool setDueOnLine(const QString &file, int line, const QDateTime &date, bool hasTime);
    Q_INVOKABLE bool clearDueOnLine(const QString &file, int line);
    Q_INVOKABLE bool setOwnerOnLine(const QString &file, int line, const QString &owner);
    Q_INVOKABLE bool deleteTodo(const QString &file, int line);
    // A recording into this meeting, once its personal notes are on disk (false: not started).
    Q_INVOKABLE bool recordIntoMeeting();
    // A recording a crash left as raw tracks (no mix, no audio file, no transcript), not the
    // one under way; recoverRecording() completes it as the recorder's recovery does.
    [[nodiscard]] bool interruptedRecording() const;
    Q_INVOKABLE bool recoverRecording();

    // ---- The note tabs (MeetingDetailViewModelTabs.cpp)

    [[nodiscard]] static int wordCount(const QString &text);
    int personalFocusLine() const;
    int aiFocusLine() const;
    [[nodiscard]] bool isThisNoteTranscribing() const;
    [[nodiscard]] bool isInsufficientNote(const QString &savedNotes, const QString &transcript) const;
    // The recorder's last transcription of this meeting failed, or its recording is on disk
    // with no "transcript.txt" at all: no short recording, but one that was never transcribed.
    [[nodiscard]] bool isTranscriptionFailed() const;
    // What the failure panel says: the pipeline's message, else why there is no transcript.
    QString transcriptionFailureText() const;
    // "Trascrivi l'audio": the recording's tracks are there and the recorder is free.
    bool mayTranscribeAgain() const;
    [[nodiscard]] bool myNotesNeedSync(const QString &transcript) const;
    AIContent aiContent() const;
    int aiContentRaw() const { return int(aiContent()); }
    AIBanner aiBanner() const;
    int aiBannerRaw() const { return int(aiBanner()); }
    AIEmptyArea aiEmptyArea() const;
    int aiEmptyAreaRaw() const { return int(aiEmptyArea()); }
    bool generatingNotes() const;
    bool offersGenerateAnyway() const;
    static QStringList templateNames();
    int templateIndex() const;
    QString templateName() const;
    static QStringList detailLabels();
    int detailIndex() const;
    // Each moment as {at, label}; empty when the meeting has no audio.
    QVariantList moments() const;
    // The recording the player opens; empty without one.
    QString audioPath() const;
    QStringList highlightTerms() const;
    QStringList ownerNames() const;
    // The alias map's name for an owner that folds to one of its keys; else the name as typed.
    Q_INVOKABLE [[nodiscard]] QString canonicalOwner(const QString &name) const;

    // Choosing the current item does nothing; otherwise the choice is stored and, with a
    // transcript, the note is written anew.
    Q_INVOKABLE void chooseTemplate(int index);
    Q_INVOKABLE void chooseDetail(int index);
    // Opens the transcript and asks its player to play from shortly before the moment.
    Q_INVOKABLE void playMoment(double at);
    // A time in the rendered note: played exactly there.
    Q_INVOKABLE void playAt(double seconds);
    Q_INVOKABLE void checkTranscript();
    // "Confronta con…": the window opens the comparison with this meeting first.
    Q_INVOKABLE void requestCompare();
    // Transcribes the recording again, as the completion of an interrupted session.
    Q_INVOKABLE void transcribeAgain();
    Q_INVOKABLE bool trashMeeting();
    // Sets the shared jump of the player; tests give their own.
    void setAudioJump(class AudioJump *jump) { m_jump = jump; }

Q_SIGNALS:
    void meetingChanged();
    void highlightChanged();
    void focusChanged();
    void shownChanged();
    void tabChanged();
    void derivedChanged();
    void showDatePickerChanged();
    void editDateChanged();
    void transcriptChanged();
    void aiTabChanged();
    void settingsChanged();
    void compareRequested(const QString &meetingID);

private:
    struct Read;
    void lookUpMeeting();
    [[nodiscard]] QString path(const QString &file) const;
    [[nodiscard]] QString readOrEmpty(const QString &file) const;
    [[nodiscard]] bool containsTerm(const QString &text, const QStringList &terms) const;
    [[nodiscard]] bool flushBeforeLineEdit(const QString &file);

    Services m_services;
    QPointer<MeetingStore> m_store;
    QPointer<RecorderModel> m_recorder;
    QPointer<ThemeManager> m_theme;
    QPointer<DraftCache> m_draftCache;
    TimerSource *m_timers = nullptr;

    QString m_meetingID;
    // The meeting's record, shared read-only with the page's concerns.
    MeetingPageContext *m_context = nullptr;
    PageNotice *m_notice = nullptr;
    // Where the meeting was last found in the store's list: tried first, the list being long.
    qsizetype m_meetingIndex = -1;
    QString m_highlight;
    std::optional<QString> m_focusFile;
    std::optional<int> m_focusLine;
    bool m_shown = false;

    // The page's stored state, in the order the page declares it.
    NoteDrafts *m_drafts = nullptr;
    QString m_intentDraft;
    QString m_briefIntent;
    bool m_showBrief = false;
    QString m_templateID = QStringLiteral("generale");
    SummaryDetail m_detailLevel = SummaryDetail::standard;
    Tab m_tab = Tab::ai;
    bool m_showNewAction = false;
    QString m_cachedTranscript;
    bool m_showDatePicker = false;
    QDateTime m_editDate = QDateTime::currentDateTime();

    // Derived on every change of the store or the recorder.
    QString m_savedAINote;
    QString m_rawTranscript;
    bool m_hasAudio = false;
    bool m_recoverableAudio = false;
    bool m_hasTranscriptFile = false;

    bool m_appeared = false;
    class AudioJump *m_jump = nullptr;

    // The meeting's files on disk, for edits made beside the page.
    class MeetingFilesWatcher *m_filesWatcher = nullptr;
    void watchMeetingFiles();

    // ---- Questions on this meeting (QuestionsTab), the preparation of a call and the to-dos
    // written by hand (MeetingDetailViewModelPreparation.cpp, MeetingDetailViewModelManualActions.cpp)
    Q_PROPERTY(QuestionsTab *questions READ questions CONSTANT)
    Q_PROPERTY(bool apiKeyConfigured READ apiKeyConfigured NOTIFY derivedChanged)
    Q_PROPERTY(QString intentDraft READ intentDraft WRITE setIntentDraft NOTIFY intentDraftChanged)
    Q_PROPERTY(QString briefIntent READ briefIntent NOTIFY showBriefChanged)
    Q_PROPERTY(bool showBrief READ showBrief WRITE setShowBrief NOTIFY showBriefChanged)
    Q_PROPERTY(QStringList preparationPrompts READ preparationPrompts NOTIFY preparationChanged)
    Q_PROPERTY(QString firstAttendee READ firstAttendeeText NOTIFY preparationChanged)
    Q_PROPERTY(QString meetingCallURL READ meetingCallURLText NOTIFY preparationChanged)
    Q_PROPERTY(bool autoRecordEnabled READ autoRecordEnabled NOTIFY derivedChanged)
    Q_PROPERTY(bool showsPrepareCard READ showsPrepareCard NOTIFY preparationChanged)
    Q_PROPERTY(bool showsPrepareButtons READ showsPrepareButtons NOTIFY preparationChanged)
    Q_PROPERTY(bool showNewAction READ showNewAction WRITE setShowNewAction NOTIFY showNewActionChanged)
    Q_PROPERTY(QString manualActionsText READ manualActionsText NOTIFY manualActionsChanged)

public:
    // Where the AI settings, the calendar, the profile and the request options come from;
    // unset: the application's shared ones (tests give their own).
    void setAIManager(AIManager *manager)
    {
        m_questions->setAIManager(manager);
        m_aiActions->setAIManager(manager);
    }
    void setCalendar(CalendarStore *calendar);
    // The calendar's events as a list given outright, in place of the calendar's (tests).
    void setEventsForTests(std::optional<QList<CalEvent>> events);
    void setProfile(const ProfileContext *profile)
    {
        m_profile = profile;
        m_questions->setProfile(this->profile());
        m_aiActions->setProfile(this->profile());
    }
    void setAIOptions(const AIService::Options &options);

    QuestionsTab *questions() const { return m_questions; }
    bool apiKeyConfigured() const;

    QString intentDraft() const { return m_intentDraft; }
    void setIntentDraft(const QString &text);
    QString briefIntent() const { return m_briefIntent; }
    bool showBrief() const { return m_showBrief; }
    void setShowBrief(bool on);
    QStringList preparationPrompts() const;
    std::optional<QString> firstAttendee() const;
    QString firstAttendeeText() const { return firstAttendee().value_or(QString()); }
    // A web link only: anything else from "meta.json" or an invite is no call to open.
    std::optional<QUrl> meetingCallURL() const;
    QString meetingCallURLText() const;
    [[nodiscard]] static bool isWebLink(const QUrl &url);
    bool autoRecordEnabled() const;
    bool showsPrepareCard() const;
    bool showsPrepareButtons() const;
    // The intent into the notes, then the brief sheet once the notes are on disk.
    Q_INVOKABLE void prepare();
    Q_INVOKABLE void askFromPreparation(const QString &question);
    // The brief sheet wrote "mynotes.md": the page takes it in and closes the sheet.
    Q_INVOKABLE void briefUsed();

    bool showNewAction() const { return m_showNewAction; }
    void setShowNewAction(bool on);
    // Opens the new-action sheet once the personal notes are on disk (false and a notice when not).
    Q_INVOKABLE bool openNewAction();
    // The sheet wrote an action into "mynotes.md".
    Q_INVOKABLE void newActionCreated();
    // The hand-written to-dos shown under the AI note, and their lines in the personal notes.
    QString manualActionsText() const;
    QList<int> manualLineMap() const;
    // The row actions of that list, each on its line of "mynotes.md" (a row out of range: nothing).
    Q_INVOKABLE bool manualToggle(int row);
    Q_INVOKABLE bool manualSetDue(int row, const QDateTime &date, bool hasTime);
    Q_INVOKABLE bool manualClearDue(int row);
    Q_INVOKABLE bool manualDelete(int row);
    Q_INVOKABLE bool manualSetOwner(int row, const QString &owner);

Q_SIGNALS:
    void intentDraftChanged();
    void showBriefChanged();
    void preparationChanged();
    void showNewActionChanged();
    void manualActionsChanged();

private:
    void connectQuestions();
    const ProfileContext &profile() const;
    QList<CalEvent> calendarEvents() const;
    void writeIntent();
    bool manualEdit(int row, const std::function<bool(const QString &, int)> &edit);
    QPointer<CalendarStore> m_calendar;
    std::optional<QList<CalEvent>> m_testEvents;
    const ProfileContext *m_profile = nullptr;
    QuestionsTab *m_questions = nullptr;

    // ---- The transcript tab (TranscriptTab)
    Q_PROPERTY(TranscriptTab *transcript READ transcript CONSTANT)

public:
    TranscriptTab *transcript() const { return m_transcript; }

private:
    // Makes the tab and keeps it in step with what the page reads from disk.
    void connectTranscriptTab();

    TranscriptTab *m_transcript = nullptr;

    // ---- The AI note written anew and the failure of its request (Regeneration); the
    // request's cancellation (MeetingDetailViewModelSaving.cpp)
    Q_PROPERTY(Regeneration *regeneration READ regeneration CONSTANT)

public:
    Regeneration *regeneration() const { return m_regeneration; }
    // "Annulla" of the banner: this meeting's note request ends; false when none runs.
    Q_INVOKABLE bool cancelNote();

private:
    Regeneration *m_regeneration = nullptr;

    // ---- The conflict banners (ConflictBanners)
    Q_PROPERTY(ConflictBanners *banners READ banners CONSTANT)

public:
    ConflictBanners *banners() const { return m_banners; }

private:
    ConflictBanners *m_banners = nullptr;

    // ---- Attachments (AttachmentsTab)
    Q_PROPERTY(AttachmentsTab *attachments READ attachments CONSTANT)

public:
    AttachmentsTab *attachments() const { return m_attachments; }

private:
    AttachmentsTab *m_attachments = nullptr;

    // ---- The web copy and its popover (PageSharing)
    Q_PROPERTY(PageSharing *sharing READ sharing CONSTANT)

public:
    PageSharing *sharing() const { return m_sharing; }

private:
    PageSharing *m_sharing = nullptr;

    // ---- The follow-ups and the self-review (AIActions)
    Q_PROPERTY(AIActions *ai READ ai CONSTANT)

public:
    AIActions *ai() const { return m_aiActions; }

private:
    AIActions *m_aiActions = nullptr;
};
