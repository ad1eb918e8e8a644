// The window's modal presentations: which one shows, what closing it resets, and the actions
// of the creation and import sheets and of the interrupted recordings' alert.
#include "ui/window/ContentViewModel.h"

#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/TextKit.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "maintenance/MailtoLink.h"
#include "ui/window/WindowKeys.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>

namespace {

using Presentation = ContentViewModel::Presentation;

// Each runs on its own after the caller has returned; only what it holds survives the waits.
QCoro::Task<void> importLink(QPointer<RecorderModel> recorder, QString link)
{
    if (recorder)
        co_await recorder->importAudioFromLink(std::move(link));
}

// A null recorder ends the task at once, so callers need not check for one.
QCoro::Task<void> importPath(QPointer<RecorderModel> recorder, QString path)
{
    // The result is not needed: a finished import selects its meeting, a failed one alerts.
    if (recorder)
        (void)co_await recorder->importAudio(std::move(path));
}

// Recovers the folders one after another. The view or the recorder may be destroyed during a wait,
// which turns its QPointer null, so both are tested again after each wait. The list is taken by
// value because the caller's own list is emptied meanwhile.
QCoro::Task<void> recoverAll(QPointer<ContentViewModel> view, QPointer<RecorderModel> recorder, QStringList folders)
{
    // Holds the last failure only: if the first and third of three folders fail, the third one's
    // page opens.
    std::optional<QString> failed;
    for (const QString &folder : folders) {
        if (!recorder)
            break;
        co_await recorder->recover(folder);
        // A transcription that failed is told on its meeting's page: that page opens.
        const QString id = QFileInfo(folder).fileName();
        // The failure counts only when its meeting id equals the folder's last path component,
        // such as "abc" for ".../abc", so one left from another meeting is not taken for this one.
        if (recorder) {
            if (const auto failure = recorder->transcribeFailure(); failure && failure->meetingID == id)
                failed = id;
        }
    }
    if (view && failed)
        view->routing()->openMeeting(*failed);
    // Reached also when the loop stopped early for a missing recorder, so the recovering state
    // does not stay on while the window lives.
    if (view) {
        view->setRecovering(false);
        view->refreshInterrupted();
    }
}

} // namespace

// Ties the state that wants reads to updatePresentation. A new case in wants that depends on
// another property needs its signal here, or its sheet waits for some other change. m_hosted and
// m_externallyWanted have no signal in the list because their setters call updatePresentation
// themselves.
void ContentViewModel::watchPresentations()
{
    for (auto changed : {&ContentViewModel::settingsSheetChanged,
             &ContentViewModel::showWhatsNewChanged,
             &ContentViewModel::showOnboardingChanged,
             &ContentViewModel::showNewFolderChanged,
             &ContentViewModel::showNewNoteChanged,
             &ContentViewModel::showLinkImportChanged,
             &ContentViewModel::showAudioImporterChanged,
             &ContentViewModel::renameTargetChanged,
             &ContentViewModel::folderToDeleteChanged,
             &ContentViewModel::shareToDisableChanged,
             &ContentViewModel::pendingDeleteChanged,
             &ContentViewModel::confirmTrashSelectedChanged,
             &ContentViewModel::recoverableChanged,
             &ContentViewModel::recorderChanged})
        connect(this, changed, this, &ContentViewModel::updatePresentation);
}

// Tells whether the cause of a presentation is present, whatever is showing now. Cases that read
// the recorder are false without one. Those that test m_hosted also need a registered host; their
// own state is kept meanwhile, so a sheet asked for early can appear once setHosted is called.
bool ContentViewModel::wants(Presentation presentation) const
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
        // The model has no field of its own for this one: setExternallyWanted puts it in the set
        // and dismiss takes it out.
        return m_externallyWanted.contains(presentation);
    case Presentation::trashMeeting:
        return m_pendingDelete.has_value();
    case Presentation::trashSelected:
        return m_confirmTrashSelected;
    case Presentation::interrupted:
        return !m_recoverable.isEmpty();
    }
    // Reached only by a value that is no enumerator. The switch has no default, so the compiler
    // can warn when a new enumerator lacks a case.
    return false;
}

// Chooses what to show; the order of the enumerators is the priority. If rename is showing when an
// import error arrives, rename stays, and the error takes its turn once rename is dismissed,
// unless something earlier is wanted too.
void ContentViewModel::updatePresentation()
{
    // The one showing stays while it is wanted, even when an earlier one becomes wanted.
    Presentation next = Presentation::none;
    // Nothing showing also leads to the search, because wants is false for none.
    if (wants(m_presentation)) {
        next = m_presentation;
    } else {
        // The bounds rely on settings being the first enumerator after none and interrupted the
        // last; one placed outside them would not be picked.
        for (int i = static_cast<int>(Presentation::settings); i <= static_cast<int>(Presentation::interrupted); ++i) {
            if (wants(static_cast<Presentation>(i))) {
                next = static_cast<Presentation>(i);
                break;
            }
        }
    }
    // A change inside the presentation already showing, such as another value of m_settingsSheet,
    // sends no signal from here.
    if (next == m_presentation)
        return;
    m_presentation = next;
    Q_EMIT presentationChanged();
}

// Gives the enumerator's own spelling, such as "newFolder", and an empty string when nothing
// shows. Renaming an enumerator therefore changes what callers see.
QString ContentViewModel::presentationName() const
{
    if (m_presentation == Presentation::none)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<Presentation>().valueToKey(static_cast<int>(m_presentation)));
}

// The reverse of presentationName. Keys match by exact case, so "rename" is found and "Rename" is
// not; "none" and unknown names give nullopt, which the callers below quietly ignore.
std::optional<Presentation> ContentViewModel::presentationNamed(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<Presentation>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok || value == static_cast<int>(Presentation::none))
        return std::nullopt;
    return static_cast<Presentation>(value);
}

void ContentViewModel::dismissNamed(const QString &name)
{
    if (const auto presentation = presentationNamed(name))
        dismiss(*presentation);
}

void ContentViewModel::setHostedNamed(const QString &name, bool hosted)
{
    if (const auto presentation = presentationNamed(name))
        setHosted(*presentation, hosted);
}

void ContentViewModel::setExternallyWantedNamed(const QString &name, bool wanted)
{
    if (const auto presentation = presentationNamed(name))
        setExternallyWanted(*presentation, wanted);
}

// Hosts are a set and not a count: registering twice still takes one removal. Removing the host of
// the sheet that is showing withdraws it and lets the next wanted one in, but leaves its state
// set.
void ContentViewModel::setHosted(Presentation presentation, bool hosted)
{
    if (hosted)
        m_hosted.insert(presentation);
    else
        m_hosted.remove(presentation);
    updatePresentation();
}

void ContentViewModel::setExternallyWanted(Presentation presentation, bool wanted)
{
    if (wanted)
        m_externallyWanted.insert(presentation);
    else
        m_externallyWanted.remove(presentation);
    updatePresentation();
}

// Clears the cause of a presentation and leaves m_presentation to updatePresentation. A new case
// has to make wants false for it, or the sheet counts as still wanted and stays.
void ContentViewModel::dismiss(Presentation presentation)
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
    // Closing also stores the current version under lastSeenVersion, however the sheet was closed.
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
        // This setter has already chosen the next presentation, so the call after the switch finds
        // it settled.
        setExternallyWanted(presentation, false);
        break;
    case Presentation::trashMeeting:
        clearPendingDelete();
        break;
    case Presentation::trashSelected:
        setConfirmTrashSelected(false);
        break;
    case Presentation::interrupted:
        // Closing the alert counts as ignoring the recordings it lists.
        ignoreInterrupted();
        break;
    }
    // The recorder's values do not all tell the window when they change.
    updatePresentation();
}

QString ContentViewModel::supportAddress()
{
    return MailtoLink::supportAddress();
}

bool ContentViewModel::canConfirm(const QString &text)
{
    return !TextKit::trimSpacesAndTabs(text).isEmpty();
}

void ContentViewModel::createFolder()
{
    const QString name = TextKit::trimWhitespaceAndNewlines(m_newFolderName);
    // Checked here as well, because canConfirm trims with a different TextKit function and nothing
    // obliges a caller to ask it first.
    if (name.isEmpty())
        return;
    // The store ignores a name a project already has, in any letter case; the sheet closes anyway.
    (void)m_store->createFolder(name);
    setShowNewFolder(false);
}

// Returns true only when the note exists and its page has been opened. An empty title or a failed
// draft returns false and leaves the sheet open.
bool ContentViewModel::createNote()
{
    const QString title = TextKit::trimWhitespaceAndNewlines(m_newNoteTitle);
    if (title.isEmpty())
        return false;
    // Declared outside the block so that it outlives the batch.
    std::expected<Meeting, StoreError> draft;
    {
        // The draft and its project cost one reload together.
        MeetingStore::Batch batch(*m_store);
        draft = m_store->newDraft(title);
        // The result of assign is dropped, so a note that could not be put in its project is still
        // opened.
        if (draft && !m_newNoteFolder.isEmpty())
            (void)m_store->assign(*draft, m_newNoteFolder);
    }
    if (!draft)
        return false; // the store has logged why; the sheet keeps the title for another try
    setShowNewNote(false);
    // Comes after the block on purpose: the batch has ended by the time the page opens.
    m_routing->openMeeting(draft->id);
    return true;
}

void ContentViewModel::startLinkImport()
{
    // A trimmed copy, needed because the field is emptied before the import starts.
    const QString link = TextKit::trimWhitespaceAndNewlines(m_linkToImport);
    if (link.isEmpty())
        return;
    setShowLinkImport(false);
    setLinkToImport({});
    // The recorder checks the link and reports on its status line and through its import error.
    (void)importLink(recorder(), link);
}

bool ContentViewModel::linkDownloading() const
{
    return recorder() && recorder()->isDownloadingLink();
}

// The recorder's status line is passed on only during a link download or after one was cancelled,
// since at other times it may speak of something else.
QString ContentViewModel::linkImportNote() const
{
    if (!recorder() || (!recorder()->isDownloadingLink() && !m_linkImportCancelled))
        return {};
    return recorder()->status();
}

void ContentViewModel::cancelLinkImport()
{
    // Also guarantees a recorder for the call below, as linkDownloading is false without one.
    if (!linkDownloading())
        return;
    // Set before the recorder is told, so the note does not go blank when the download stops being
    // reported.
    m_linkImportCancelled = true;
    recorder()->cancelLinkImport();
    Q_EMIT linkImportNoteChanged();
}

void ContentViewModel::importFile(const QUrl &file)
{
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return;
    (void)importPath(recorder(), file.toLocalFile());
}

// Builds one file dialog filter from the patterns of the audio and video types in the MIME
// database, in the form "label (*.m4a *.mp3)".
QStringList ContentViewModel::audioNameFilters()
{
    QStringList patterns;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType &type : types) {
        const QString name = type.name();
        if (!name.startsWith(u"audio/") && !name.startsWith(u"video/"))
            continue;
        for (const QString &glob : type.globPatterns()) {
            // Several types can share a pattern, so repeats are skipped.
            if (!patterns.contains(glob))
                patterns.append(glob);
        }
    }
    std::sort(patterns.begin(), patterns.end());
    return {tr("Audio e video") + QStringLiteral(" (") + patterns.join(u' ') + u')'};
}

void ContentViewModel::completeInterrupted()
{
    // Copied first, because m_recoverable is emptied before the recovery starts.
    const QStringList folders = m_recoverable;
    if (folders.isEmpty())
        return;
    // Held from here until every folder has been handled, so the check does not offer them again.
    ++m_interruptedScan;
    // Set before the list is emptied, so whatever reacts to the empty list already sees the
    // recovery under way.
    setRecovering(true);
    setRecoverable({});
    (void)recoverAll(QPointer<ContentViewModel>(this), recorder(), folders);
}

void ContentViewModel::ignoreInterrupted()
{
    // completeInterrupted empties the list before recovering, so if the alert's closing arrives
    // afterwards it stops here and marks nothing as ignored.
    if (m_recoverable.isEmpty())
        return;
    // The store needs the names, so this comes before the list is cleared.
    MeetingStore::ignoreInterrupted(m_recoverable);
    ++m_interruptedScan; // a look under way may still name them
    setRecoverable({});
}
