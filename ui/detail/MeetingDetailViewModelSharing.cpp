// The meeting's web copy: publishing the note (or updating the page already out), withdrawing
// it, and the link on the clipboard.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/base/Json.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/NoteSharing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>

namespace {

const QString s_publishedId = QStringLiteral("publishedId");
const QString s_publishedURL = QStringLiteral("publishedURL");
const QString s_publishedKey = QStringLiteral("publishedKey");
const QString s_publishedHash = QStringLiteral("publishedHash");
const QString s_publishedTranscript = QStringLiteral("publishedTranscript");

// The publication written into "meta.json" and read back: true only when the file now holds
// its id, link and key, so that the page can always be updated and withdrawn later.
bool recordPublication(const QString &folder,
    const ShareServiceHttp::Publication &publication,
    const QString &markdown,
    bool transcriptSent)
{
    // The publication is merged into the object just read, so the other keys in it are written
    // back with it.
    QJsonObject meta = MetaFile::read(folder);
    meta.insert(s_publishedId, publication.id);
    meta.insert(s_publishedURL, publication.url);
    meta.insert(s_publishedKey, publication.key);
    // The hash is of the markdown that was sent, not of the note on disk, which may have been
    // edited while the request ran.
    meta.insert(s_publishedHash, MeetingStore::contentHash(markdown));
    meta.insert(s_publishedTranscript, transcriptSent);
    if (!MeetingStore::writeMeta(folder, meta))
        return false;
    // A write that reports success is not taken as proof. The hash and the transcript flag are
    // left out of the comparison: they are not needed to reach the page online again.
    const QJsonObject stored = MetaFile::read(folder);
    return Json::string(stored, s_publishedId) == publication.id
        && Json::string(stored, s_publishedURL) == publication.url
        && Json::string(stored, s_publishedKey) == publication.key;
}

// The published keys removed from "meta.json" and the file read back: true when none is
// left there.
bool forgetPublication(const QString &folder)
{
    // load() reports a failure as such, so a file that cannot be loaded gives false instead of
    // passing for one that holds no publication.
    std::expected<QJsonObject, MetaFile::LoadError> meta = MetaFile::load(folder);
    if (!meta)
        return false;
    // Noted before the keys are removed: a file that held none of them is already as wanted and is
    // not written.
    bool held = false;
    for (const QString &key : {s_publishedId, s_publishedURL, s_publishedKey, s_publishedHash, s_publishedTranscript}) {
        held = held || meta->contains(key);
        meta->remove(key);
    }
    if (!held)
        return true;
    if (!MeetingStore::writeMeta(folder, *meta))
        return false;
    const QJsonObject stored = MetaFile::read(folder);
    return !stored.contains(s_publishedId) && !stored.contains(s_publishedURL) && !stored.contains(s_publishedKey);
}

} // namespace

// True means that the request was started, not that the page is online: the outcome arrives later,
// as a flashed notice and, on failure, in the share error too.
bool MeetingDetailViewModel::publish(const QString &markdown)
{
    if (m_working || !meeting())
        return false;
    // Raised before the request starts, it turns away a second publish() or unpublish(). Every
    // ending of the background task that still finds the page must lower it, directly or through
    // shareFailed().
    setWorking(true);
    setShareError(std::nullopt);
    const Meeting &meeting = *this->meeting();
    // Empty both when the transcript is not to be included and when there is none to send; either
    // way the publication is recorded as sent without it.
    const std::optional<QString> transcript
        = NoteSharing::includesTranscript(meeting) ? NoteSharing::transcriptForShare(meeting, m_store) : std::nullopt;
    // A publication the page holds is newer than "meta.json": the same page is updated.
    const std::optional<QString> id = m_heldPublication ? std::optional(m_heldPublication->id) : meeting.publishedId;
    // The key is taken from the same source as the id, so that a held page is never paired with
    // the key of an older record.
    const std::optional<QString> key = m_heldPublication ? std::optional(m_heldPublication->key) : meeting.publishedKey;
    (void)publishInBackground(this, m_store, m_share, meeting, markdown, transcript, id, key);
    return true;
}

// The page and the store may be destroyed while the request is awaited, so they come as guarded
// pointers and are tested after it. The meeting, the texts and the ids are copies for the same
// reason, and the shared pointer keeps the service alive until the end.
QCoro::Task<> MeetingDetailViewModel::publishInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<MeetingStore> store,
    std::shared_ptr<ShareServiceHttp> share,
    Meeting meeting,
    QString markdown,
    std::optional<QString> transcript,
    std::optional<QString> existingId,
    std::optional<QString> existingKey)
{
    QCoro::Task<std::expected<ShareServiceHttp::Publication, ShareService::ShareError>> request
        = share->publish(markdown, transcript, existingId, existingKey);
    const std::expected<ShareServiceHttp::Publication, ShareService::ShareError> result = co_await std::move(request);
    if (!result) {
        if (page)
            page->shareFailed(result.error().message());
        co_return;
    }
    // Written even when the page has gone: without its id and key the page online could
    // never be updated or withdrawn.
    const bool recorded = recordPublication(meeting.folder, *result, markdown, transcript.has_value());
    if (store)
        store->reload();
    if (!page)
        co_return;
    if (!recorded) {
        // Kept in memory because the file does not have it: publish() and unpublish() prefer this
        // id and key to the meeting's, so a second try reaches the page that is already online.
        page->setHeldPublication(Publication{result->id, result->url, result->key});
        page->shareFailed(tr("La nota è online, ma il link non è stato salvato nella cartella dell'incontro. "
                             "Riprova: verrà aggiornata la stessa pagina."));
        co_return;
    }
    // The file now holds the id and key, so later requests can take them from the meeting again.
    page->setHeldPublication(std::nullopt);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(result->url);
    page->notice()->flash(tr("Pubblicata: link copiato negli appunti"));
    page->setWorking(false);
}

// False only while another request is running. With no known id there is nothing to withdraw, and
// the answer is true without a request.
bool MeetingDetailViewModel::unpublish()
{
    if (m_working)
        return false;
    setWorking(true);
    setShareError(std::nullopt);
    const std::optional<QString> id = m_heldPublication ? std::optional(m_heldPublication->id)
                                                        : (meeting() ? meeting()->publishedId : std::nullopt);
    if (!id || !meeting()) {
        setWorking(false);
        return true;
    }
    const std::optional<QString> key
        = m_heldPublication ? std::optional(m_heldPublication->key) : meeting()->publishedKey;
    (void)unpublishInBackground(this, m_store, m_share, *meeting(), *id, key);
    return true;
}

QCoro::Task<> MeetingDetailViewModel::unpublishInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<MeetingStore> store,
    std::shared_ptr<ShareServiceHttp> share,
    Meeting meeting,
    QString id,
    std::optional<QString> key)
{
    QCoro::Task<std::expected<void, ShareService::ShareError>> request = share->unpublish(id, key);
    const std::expected<void, ShareService::ShareError> result = co_await std::move(request);
    if (!result) {
        if (page)
            page->shareFailed(result.error().message());
        co_return;
    }
    // The record is erased only after the service has confirmed the withdrawal: a failed request
    // leaves the id and key in place for another try.
    const bool forgotten = forgetPublication(meeting.folder);
    if (store)
        store->reload();
    if (!page)
        co_return;
    // Dropped even when the file could not be updated, because the page it names is no longer
    // online.
    page->setHeldPublication(std::nullopt);
    if (!forgotten) {
        page->shareFailed(
            tr("La pagina online è stata ritirata, ma la cartella dell'incontro non è stata aggiornata."));
        co_return;
    }
    page->setWorking(false);
}

void MeetingDetailViewModel::copyPublishedLink()
{
    const QString url = publishedURL();
    if (url.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(url);
    m_notice->flash(tr("Link copiato negli appunti"));
}

// The common ending of a failed request: the text stays in the share error, is flashed once, and
// the page is released for the next try.
void MeetingDetailViewModel::shareFailed(const QString &error)
{
    setShareError(error);
    m_notice->flash(error, true);
    setWorking(false);
}

void MeetingDetailViewModel::setShareError(const std::optional<QString> &error)
{
    if (error == m_shareError)
        return;
    m_shareError = error;
    Q_EMIT shareErrorChanged();
}

void MeetingDetailViewModel::setHeldPublication(const std::optional<Publication> &publication)
{
    const bool was = m_heldPublication.has_value();
    m_heldPublication = publication;
    // Only going from none to none is silent; replacing one held publication with another signals
    // without comparing them.
    if (was || publication)
        Q_EMIT publicationChanged();
}
