/*
 * Decides which one of the window's sheets and alerts shows, by deriving it from state rather than
 * by opening and closing calls. Setters store a value and signal the change; the signals of the
 * driving fields, and those of the followed recorder, lead to a recomputation that asks each
 * candidate whether it is wanted. Dismissing goes the other way: it resets the driving value, and
 * the queue moves on. Interrupted recordings feed the same queue through a deferred, numbered
 * scan, and their completion runs as a detached coroutine that reports back through guarded
 * pointers.
 */
#include "ui/window/ContentSheets.h"

#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "maintenance/MailtoLink.h"
#include "ui/theme/SettingsLink.h"
#include "ui/window/ContentContext.h"
#include "ui/window/ContentRouting.h"
#include "ui/window/WindowKeys.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QTimer>

#include <algorithm>

namespace {

using Presentation = ContentSheets::Presentation;

// Runs on its own after the caller has returned; only what it holds survives the waits.
QCoro::Task<void> recoverAll(QPointer<ContentSheets> sheets,
    QPointer<ContentRouting> routing,
    QPointer<RecorderModel> recorder,
    QStringList folders)
{
    // Holds one id only, so with several failures the last one wins: if the first and third
    // folders fail, the third one's page opens.
    std::optional<QString> failed;
    for (const QString &folder : folders) {
        if (!recorder)
            break;
        // Folders are recovered strictly one after another, since each wait must end before the
        // next pass starts.
        co_await recorder->recover(folder);
        // A transcription that failed is told on its meeting's page: that page opens.
        const QString id = QFileInfo(folder).fileName();
        // The recorder may have been destroyed during the wait, so the pointer is tested again.
        // The id comparison keeps a failure left by another meeting from being counted for this
        // folder.
        if (recorder) {
            if (const auto failure = recorder->transcribeFailure(); failure && failure->meetingID == id)
                failed = id;
        }
    }
    if (routing && failed)
        routing->openMeeting(*failed);
    // Reached on every way out of the loop, also when the recorder went away; otherwise the
    // recovering flag would stay set and block later offers. Folders that are still interrupted
    // come back through the new look.
    if (sheets) {
        sheets->setRecovering(false);
        sheets->refreshInterrupted();
    }
}

} // namespace

// Both references are kept, not copied, so the context and the routing must outlive their use
// here.
ContentSheets::ContentSheets(const ContentContext &context, ContentRouting &routing, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_routing(routing)
{
    watchPresentations();
    // A failure that a key or a provider must mend offers its section from any page.
    connect(&SettingsLink::shared(), &SettingsLink::openRequested, this, &ContentSheets::setSettingsSheet);
    // A new storage root (the notes moved, another folder chosen) holds recordings of its own.
    connect(&m_context.store(), &MeetingStore::meetingsReloaded, this, &ContentSheets::refreshInterruptedIfRootChanged);
    connect(&m_context, &ContentContext::recorderChanged, this, &ContentSheets::followRecorder);
    // The signal reports only later changes, so the recorder already present is picked up by hand.
    // This also computes the first presentation.
    followRecorder();
}

// Common path of the setters. T needs an equality operator, and the member pointer names the
// signal to emit.
template <typename T> void ContentSheets::assign(T &field, const T &value, void (ContentSheets::*changed)())
{
    // Without this test, writing back an unchanged value would signal again and recompute the
    // presentation for nothing.
    if (field == value)
        return;
    // Stored before the signal, because slots such as updatePresentation read the field back at
    // once.
    field = value;
    Q_EMIT(this->*changed)();
}

RecorderModel *ContentSheets::recorder() const
{
    return m_context.recorder();
}

// Moves the connections from the previous recorder to the current one; runs at construction and at
// each recorder change.
void ContentSheets::followRecorder()
{
    // Drops every connection from the old recorder to this object, so its late signals cannot
    // disturb the window. If it was already destroyed the pointer is null and Qt has removed the
    // connections itself.
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = m_context.recorder();
    if (m_followed) {
        connect(m_followed, &RecorderModel::statusChanged, this, &ContentSheets::linkImportNoteChanged);
        connect(m_followed, &RecorderModel::isDownloadingLinkChanged, this, &ContentSheets::linkImportNoteChanged);
        for (auto changed : {&RecorderModel::askHowItsGoingChanged,
                 &RecorderModel::importErrorChanged,
                 &RecorderModel::recoverErrorChanged,
                 &RecorderModel::noteErrorChanged})
            connect(m_followed, changed, this, &ContentSheets::updatePresentation);
    }
    // The new recorder may hold other errors than the old one, or there may be none at all, so
    // what was wanted can change without a signal.
    updatePresentation();
}

// A field that drives a case in wants() needs its signal in this list, or setting it would not
// bring up its sheet. Hosted and externally wanted sets have no signal; their setters recompute
// directly.
void ContentSheets::watchPresentations()
{
    for (auto changed : {&ContentSheets::settingsSheetChanged,
             &ContentSheets::showWhatsNewChanged,
             &ContentSheets::showOnboardingChanged,
             &ContentSheets::showNewFolderChanged,
             &ContentSheets::showNewNoteChanged,
             &ContentSheets::showLinkImportChanged,
             &ContentSheets::showAudioImporterChanged,
             &ContentSheets::renameTargetChanged,
             &ContentSheets::folderToDeleteChanged,
             &ContentSheets::shareToDisableChanged,
             &ContentSheets::pendingDeleteChanged,
             &ContentSheets::confirmTrashSelectedChanged,
             &ContentSheets::recoverableChanged})
        connect(this, changed, this, &ContentSheets::updatePresentation);
}

// Reads state and changes nothing. The alerts driven by the recorder are not wanted while there is
// no recorder.
bool ContentSheets::wants(Presentation presentation) const
{
    const RecorderModel *recorder = this->recorder();
    switch (presentation) {
    case Presentation::none:
        return false;
    case Presentation::settings:
        return m_hosted.contains(presentation) && !m_settingsSheet.isEmpty();
    case Presentation::feedback:
        // A build without a support address has nowhere to send the answer: it does not ask.
        return m_hosted.contains(presentation) && recorder && recorder->askHowItsGoing()
            && MailtoLink::hasSupportAddress();
    case Presentation::whatsNew:
        return m_hosted.contains(presentation) && m_showWhatsNew;
    case Presentation::onboarding:
        return m_hosted.contains(presentation) && m_showOnboarding;
    case Presentation::newFolder:
        return m_showNewFolder;
    case Presentation::newNote:
        return m_showNewNote;
    case Presentation::linkImport:
        return m_showLinkImport;
    case Presentation::importError:
        return recorder && !recorder->importError().isEmpty();
    case Presentation::recoverError:
        return recorder && !recorder->recoverError().isEmpty();
    case Presentation::noteError:
        return recorder && !recorder->noteError().isEmpty();
    case Presentation::audioImporter:
        return m_showAudioImporter;
    case Presentation::rename:
        return !m_renameTarget.isNone();
    case Presentation::deleteProject:
        return !m_folderToDelete.isEmpty();
    case Presentation::disableShare:
        return m_shareToDisable.has_value();
    case Presentation::update:
        return m_externallyWanted.contains(presentation);
    case Presentation::trashMeeting:
        return m_pendingDelete.has_value();
    case Presentation::trashSelected:
        return m_confirmTrashSelected;
    case Presentation::interrupted:
        return !m_recoverable.isEmpty();
    }
    return false;
}

void ContentSheets::updatePresentation()
{
    // The one showing stays while it is wanted, even when an earlier one becomes wanted.
    Presentation next = Presentation::none;
    // For example, with newFolder showing, a settings request waits although it ranks earlier.
    // Once newFolder is reset, the loop starts again from settings and takes the first one wanted.
    if (wants(m_presentation)) {
        next = m_presentation;
    } else {
        // Relies on the enumerators being contiguous and in queue order, with settings first and
        // interrupted last. One added after interrupted would not be reached.
        for (int i = static_cast<int>(Presentation::settings); i <= static_cast<int>(Presentation::interrupted); ++i) {
            if (wants(static_cast<Presentation>(i))) {
                next = static_cast<Presentation>(i);
                break;
            }
        }
    }
    // Recomputations are frequent, and most leave the same sheet up; the signal goes out only for
    // a real change.
    if (next == m_presentation)
        return;
    m_presentation = next;
    Q_EMIT presentationChanged();
}

QString ContentSheets::presentationName() const
{
    if (m_presentation == Presentation::none)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<Presentation>().valueToKey(static_cast<int>(m_presentation)));
}

std::optional<Presentation> ContentSheets::presentationNamed(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<Presentation>().keyToValue(name.toLatin1().constData(), &ok);
    // An unknown name and "none" both give nullopt, so the by-name calls from QML silently do
    // nothing for them.
    if (!ok || value == static_cast<int>(Presentation::none))
        return std::nullopt;
    return static_cast<Presentation>(value);
}

void ContentSheets::dismissNamed(const QString &name)
{
    if (const auto presentation = presentationNamed(name))
        dismiss(*presentation);
}

void ContentSheets::setHostedNamed(const QString &name, bool hosted)
{
    if (const auto presentation = presentationNamed(name))
        setHosted(*presentation, hosted);
}

void ContentSheets::setExternallyWantedNamed(const QString &name, bool wanted)
{
    if (const auto presentation = presentationNamed(name))
        setExternallyWanted(*presentation, wanted);
}

void ContentSheets::setHosted(Presentation presentation, bool hosted)
{
    if (hosted)
        m_hosted.insert(presentation);
    else
        m_hosted.remove(presentation);
    updatePresentation();
}

void ContentSheets::setExternallyWanted(Presentation presentation, bool wanted)
{
    if (wanted)
        m_externallyWanted.insert(presentation);
    else
        m_externallyWanted.remove(presentation);
    updatePresentation();
}

// Works on any presentation, not just the one showing: resetting a waiting one takes it out of the
// queue. Most setters used here already recompute through their signals, so the next sheet may be
// chosen before this returns.
void ContentSheets::dismiss(Presentation presentation)
{
    RecorderModel *recorder = this->recorder();
    switch (presentation) {
    case Presentation::none:
        break;
    case Presentation::settings:
        setSettingsSheet({});
        break;
    case Presentation::feedback:
        if (recorder)
            recorder->setAskHowItsGoing(false);
        break;
    case Presentation::whatsNew:
        setShowWhatsNew(false);
        (void)Defaults::shared().set(WindowKeys::lastSeenVersion.name(), AppVersion::current());
        break;
    case Presentation::onboarding:
        setShowOnboarding(false);
        break;
    case Presentation::newFolder:
        setShowNewFolder(false);
        break;
    case Presentation::newNote:
        setShowNewNote(false);
        break;
    case Presentation::linkImport:
        setShowLinkImport(false);
        break;
    case Presentation::importError:
        if (recorder)
            recorder->setImportError({});
        break;
    case Presentation::recoverError:
        if (recorder)
            recorder->setRecoverError({});
        // Interrupted recordings that are still there are offered again.
        refreshInterrupted();
        break;
    case Presentation::noteError:
        if (recorder)
            recorder->setNoteError({});
        break;
    case Presentation::audioImporter:
        setShowAudioImporter(false);
        break;
    case Presentation::rename:
        closeRename();
        break;
    case Presentation::deleteProject:
        setFolderToDelete({});
        break;
    case Presentation::disableShare:
        clearShareToDisable();
        break;
    case Presentation::update:
        setExternallyWanted(presentation, false);
        break;
    case Presentation::trashMeeting:
        clearPendingDelete();
        break;
    case Presentation::trashSelected:
        setConfirmTrashSelected(false);
        break;
    case Presentation::interrupted:
        // Also reached after completeInterrupted, which has emptied the list by then, so closing
        // the alert ignores nothing in that case.
        ignoreInterrupted();
        break;
    }
    // The recorder's values do not all tell the window when they change.
    updatePresentation();
}

QString ContentSheets::supportAddress()
{
    return MailtoLink::supportAddress();
}

bool ContentSheets::canConfirm(const QString &text)
{
    return !TextKit::trimSpacesAndTabs(text).isEmpty();
}

bool ContentSheets::linkDownloading() const
{
    return recorder() && recorder()->isDownloadingLink();
}

QString ContentSheets::linkImportNote() const
{
    // The cancelled flag keeps the recorder's status readable after the download has stopped;
    // without it the text would vanish as soon as the download ended.
    if (!recorder() || (!recorder()->isDownloadingLink() && !m_linkImportCancelled))
        return {};
    return recorder()->status();
}

void ContentSheets::cancelLinkImport()
{
    if (!linkDownloading())
        return;
    // Set before the recorder is told, so that if it signals during the call, the note already
    // counts as a requested stop.
    m_linkImportCancelled = true;
    recorder()->cancelLinkImport();
    Q_EMIT linkImportNoteChanged();
}

QStringList ContentSheets::audioNameFilters()
{
    QStringList patterns;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType &type : types) {
        const QString name = type.name();
        if (!name.startsWith(u"audio/") && !name.startsWith(u"video/"))
            continue;
        for (const QString &glob : type.globPatterns()) {
            // Several types can share a pattern, which must appear once.
            if (!patterns.contains(glob))
                patterns.append(glob);
        }
    }
    std::sort(patterns.begin(), patterns.end());
    // One filter holding all patterns, in Qt's "name (patterns)" form: *.wav and *.mp3 give "Audio
    // e video (*.mp3 *.wav)" when the label is untranslated.
    return {tr("Audio e video") + QStringLiteral(" (") + patterns.join(u' ') + u')'};
}

void ContentSheets::completeInterrupted()
{
    // A copy, because the list is cleared below while the recovery still needs the folders.
    const QStringList folders = m_recoverable;
    if (folders.isEmpty())
        return;
    // Held from here until every folder has been handled, so the check does not offer them again.
    ++m_interruptedScan;
    // Set before the coroutine starts: with no recorder it runs to its end within the call and
    // clears the flag itself.
    setRecovering(true);
    setRecoverable({});
    (void)recoverAll(QPointer<ContentSheets>(this), QPointer<ContentRouting>(&m_routing), recorder(), folders);
}

void ContentSheets::ignoreInterrupted()
{
    if (m_recoverable.isEmpty())
        return;
    MeetingStore::ignoreInterrupted(m_recoverable);
    ++m_interruptedScan; // a look under way may still name them
    setRecoverable({});
}

void ContentSheets::setSettingsSheet(const QString &section)
{
    assign(m_settingsSheet, section, &ContentSheets::settingsSheetChanged);
}

void ContentSheets::setShowNewFolder(bool value)
{
    assign(m_showNewFolder, value, &ContentSheets::showNewFolderChanged);
}

void ContentSheets::setShowAudioImporter(bool value)
{
    assign(m_showAudioImporter, value, &ContentSheets::showAudioImporterChanged);
}

void ContentSheets::setShowLinkImport(bool value)
{
    // Tested here as well as in assign, so that repeating the current value does not erase the
    // note about a stop.
    if (value == m_showLinkImport)
        return;
    // How a stop ended is told once, in the sheet where it was asked.
    if (m_linkImportCancelled) {
        m_linkImportCancelled = false;
        Q_EMIT linkImportNoteChanged();
    }
    assign(m_showLinkImport, value, &ContentSheets::showLinkImportChanged);
}

// Typed texts like this one are not among the watched fields, so editing them leaves the
// presentation queue alone.
void ContentSheets::setLinkToImport(const QString &value)
{
    assign(m_linkToImport, value, &ContentSheets::linkToImportChanged);
}

void ContentSheets::setNewFolderName(const QString &value)
{
    assign(m_newFolderName, value, &ContentSheets::newFolderNameChanged);
}

void ContentSheets::setShowNewNote(bool value)
{
    assign(m_showNewNote, value, &ContentSheets::showNewNoteChanged);
}

void ContentSheets::setNewNoteTitle(const QString &value)
{
    assign(m_newNoteTitle, value, &ContentSheets::newNoteTitleChanged);
}

void ContentSheets::setNewNoteFolder(const QString &value)
{
    assign(m_newNoteFolder, value, &ContentSheets::newNoteFolderChanged);
}

void ContentSheets::setRenameTarget(const RenameTarget &target)
{
    assign(m_renameTarget, target, &ContentSheets::renameTargetChanged);
}

// An id the context does not find leaves the current rename target as it was.
void ContentSheets::renameMeeting(const QString &meetingID)
{
    if (const auto meeting = m_context.findMeeting(meetingID))
        setRenameTarget(RenameTarget::forMeeting(*meeting));
}

void ContentSheets::renameFolder(const QString &name)
{
    setRenameTarget(RenameTarget::forFolder(name));
}

void ContentSheets::setRenameText(const QString &value)
{
    assign(m_renameText, value, &ContentSheets::renameTextChanged);
}

void ContentSheets::setPendingDelete(const std::optional<Meeting> &meeting)
{
    assign(m_pendingDelete, meeting, &ContentSheets::pendingDeleteChanged);
}

void ContentSheets::askToDelete(const QString &meetingID)
{
    if (const auto meeting = m_context.findMeeting(meetingID))
        setPendingDelete(meeting);
}

void ContentSheets::setFolderToDelete(const QString &value)
{
    assign(m_folderToDelete, value, &ContentSheets::folderToDeleteChanged);
}

void ContentSheets::setShareToDisable(const std::optional<Meeting> &meeting)
{
    assign(m_shareToDisable, meeting, &ContentSheets::shareToDisableChanged);
}

void ContentSheets::askToDisableShare(const QString &meetingID)
{
    if (const auto meeting = m_context.findMeeting(meetingID))
        setShareToDisable(meeting);
}

void ContentSheets::setConfirmTrashSelected(bool value)
{
    assign(m_confirmTrashSelected, value, &ContentSheets::confirmTrashSelectedChanged);
}

void ContentSheets::setShowWhatsNew(bool value)
{
    assign(m_showWhatsNew, value, &ContentSheets::showWhatsNewChanged);
}

void ContentSheets::setShowOnboarding(bool value)
{
    assign(m_showOnboarding, value, &ContentSheets::showOnboardingChanged);
}

// A non-empty list queues the interrupted alert, and an empty one withdraws it, both through the
// change signal.
void ContentSheets::setRecoverable(const QStringList &folders)
{
    assign(m_recoverable, folders, &ContentSheets::recoverableChanged);
}

void ContentSheets::setRecovering(bool value)
{
    assign(m_recovering, value, &ContentSheets::recoveringChanged);
}

void ContentSheets::refreshInterrupted()
{
    // Several asks in one turn (the appearance's reload and the appearance itself) look once.
    m_interruptedRoot = Storage::recordingsDirectory();
    if (m_interruptedQueued)
        return;
    m_interruptedQueued = true;
    // Tied to this object, so the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, &ContentSheets::checkInterrupted);
}

// Asked both before a scan and after it, since a live session, an error or a recovery can begin
// while the folders are being read.
bool ContentSheets::mayOfferInterrupted() const
{
    if (recorder()) {
        if (recorder()->isLiveSession())
            return false;
        if (!recorder()->recoverError().isEmpty() || !recorder()->importError().isEmpty()
            || !recorder()->noteError().isEmpty())
            return false;
    }
    return !m_recovering;
}

void ContentSheets::checkInterrupted()
{
    // Cleared first, so a request made from here on queues a look of its own.
    m_interruptedQueued = false;
    if (mayOfferInterrupted())
        (void)scanInterrupted(++m_interruptedScan);
}

// The ticket is the counter's value when this look began. If look 3 is still reading when look 4
// starts, or when the user completes or ignores the offer, the counter is 4 and answer 3 is
// dropped.
QCoro::Task<void> ContentSheets::scanInterrupted(quint64 ticket)
{
    // A large library takes long to look through: the folders are read off the main thread.
    const QPointer<ContentSheets> self(this);
    // This object may be gone when the wait ends, so the guard must be the first thing tested
    // afterwards, before any member is read.
    const QStringList found = co_await MeetingStore::interruptedSessionsOffThread();
    // A later look, or what blocks an offer now, wins over this answer.
    if (!self || ticket != m_interruptedScan || !mayOfferInterrupted())
        co_return;
    setRecoverable(found);
}

void ContentSheets::refreshInterruptedIfRootChanged()
{
    // The store reloads for other reasons too. The root is recorded with each request, so further
    // reloads under the same root start no scan.
    if (Storage::recordingsDirectory() != m_interruptedRoot)
        refreshInterrupted();
}
