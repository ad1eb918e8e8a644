/*
 * Publishes a meeting's note as a web page, updates it and withdraws it, keeping "meta.json" in
 * step with what the service holds. publish() and unpublish() start a coroutine under one shared
 * working flag, so the two exclude each other, and each path through them ends by lowering that
 * flag. The coroutine awaits the service, rewrites "meta.json", reloads the store and then touches
 * the page if it still exists. A publication the file could not take is held in memory and has
 * precedence over the meeting's own fields until a later publish is recorded or the page is
 * withdrawn.
 */
#include "ui/detail/PageSharing.h"

#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/base/SettingsKeys.h"
#include "Core/services/ShareConfig.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/store/NoteSharing.h"
#include "ui/detail/MeetingPageContext.h"
#include "ui/detail/PageNotice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>

namespace {

// The two functions below write and remove these same five keys: one added to the first must be
// removed by the second, or it would outlive a withdrawal.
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
    // Starts from what the file holds, because the whole object is written back and the meeting's
    // other keys must survive.
    QJsonObject meta = MetaFile::read(folder);
    meta.insert(s_publishedId, publication.id);
    meta.insert(s_publishedURL, publication.url);
    meta.insert(s_publishedKey, publication.key);
    meta.insert(s_publishedHash, MeetingStore::contentHash(markdown));
    meta.insert(s_publishedTranscript, transcriptSent);
    if (!MeetingStore::writeMeta(folder, meta))
        return false;
    // The hash and the transcript flag are left out of the comparison: neither is needed to reach
    // the page again.
    const QJsonObject stored = MetaFile::read(folder);
    return Json::string(stored, s_publishedId) == publication.id
        && Json::string(stored, s_publishedURL) == publication.url
        && Json::string(stored, s_publishedKey) == publication.key;
}

// The published keys removed from "meta.json" and the file read back: true when none is
// left there.
bool forgetPublication(const QString &folder)
{
    // Loaded with its error rather than merely read: a file that cannot be loaded gives false here
    // and is not overwritten.
    std::expected<QJsonObject, MetaFile::LoadError> meta = MetaFile::load(folder);
    if (!meta)
        return false;
    bool held = false;
    for (const QString &key : {s_publishedId, s_publishedURL, s_publishedKey, s_publishedHash, s_publishedTranscript}) {
        held = held || meta->contains(key);
        meta->remove(key);
    }
    // With none of the keys there, the file is left unwritten and counts as forgotten.
    if (!held)
        return true;
    if (!MeetingStore::writeMeta(folder, *meta))
        return false;
    const QJsonObject stored = MetaFile::read(folder);
    return !stored.contains(s_publishedId) && !stored.contains(s_publishedURL) && !stored.contains(s_publishedKey);
}

} // namespace

PageSharing::PageSharing(const MeetingPageContext &context,
    MeetingStore *store,
    std::shared_ptr<ShareServiceHttp> share,
    PageNotice &notice,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_store(store)
    , m_share(std::move(share))
    , m_notice(notice)
{
    // The published state and the popover's values are partly computed from the meeting, so a
    // change of meeting has to announce both.
    connect(&m_context, &MeetingPageContext::meetingChanged, this, &PageSharing::publicationChanged);
    connect(&m_context, &MeetingPageContext::meetingChanged, this, &PageSharing::sharePopoverChanged);
}

void PageSharing::appear()
{
    if (m_context.meeting())
        m_shareIncludeTranscript = NoteSharing::includesTranscript(*m_context.meeting());
}

bool PageSharing::published() const
{
    return m_heldPublication || (m_context.meeting() && m_context.meeting()->publishedURL.has_value());
}

QString PageSharing::publishedURL() const
{
    // Same precedence as in publish(): after an update that could not be recorded, the meeting may
    // still carry the older link.
    if (m_heldPublication)
        return m_heldPublication->url;
    return m_context.meeting() ? m_context.meeting()->publishedURL.value_or(QString()) : QString();
}

void PageSharing::setWorking(bool on)
{
    if (on == m_working)
        return;
    m_working = on;
    Q_EMIT workingChanged();
}

bool PageSharing::publish(const QString &markdown)
{
    // The flag is tested and raised in the same turn, before anything is awaited, so a second
    // click finds it set and gets false.
    if (m_working || !m_context.meeting())
        return false;
    setWorking(true);
    setShareError(std::nullopt);
    // The transcript choice is asked of NoteSharing for this meeting, not taken from the popover's
    // m_shareIncludeTranscript. Without a choice to include it, or without a transcript, the
    // request carries none.
    const Meeting &meeting = *m_context.meeting();
    const std::optional<QString> transcript
        = NoteSharing::includesTranscript(meeting) ? NoteSharing::transcriptForShare(meeting, m_store) : std::nullopt;
    // A publication the page holds is newer than "meta.json": the same page is updated.
    const std::optional<QString> id = m_heldPublication ? std::optional(m_heldPublication->id) : meeting.publishedId;
    // The key comes from the same source as the id; mixing a held id with the meeting's key could
    // pair two different publications.
    const std::optional<QString> key = m_heldPublication ? std::optional(m_heldPublication->key) : meeting.publishedKey;
    (void)publishInBackground(this, m_store, m_share, meeting, markdown, transcript, id, key);
    return true;
}

// Static, with its arguments by value, because the page may be destroyed during the await: the
// QPointers then read null, while the copied meeting still gives the folder to write to.
QCoro::Task<> PageSharing::publishInBackground(QPointer<PageSharing> sharing,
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
        // A failed request leaves "meta.json" and any held publication as they were, so a retry
        // goes out with the same id and key.
        if (sharing)
            sharing->shareFailed(result.error().message());
        co_return;
    }
    // Written even when the page has gone: without its id and key the page online could
    // never be updated or withdrawn.
    const bool recorded = recordPublication(meeting.folder, *result, markdown, transcript.has_value());
    // Comes before the held publication is dropped, since from then on the published state rests
    // on the meeting alone.
    if (store)
        store->reload();
    if (!sharing)
        co_return;
    if (!recorded) {
        // Held so that the retry updates this page: the next publish() sends this id and key even
        // though the meeting knows nothing of them.
        sharing->setHeldPublication(Publication{result->id, result->url, result->key});
        sharing->shareFailed(tr("La nota è online, ma il link non è stato salvato nella cartella dell'incontro. "
                                "Riprova: verrà aggiornata la stessa pagina."));
        co_return;
    }
    // The file now holds the publication, so the meeting can be the source again.
    sharing->setHeldPublication(std::nullopt);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(result->url);
    sharing->m_notice.flash(tr("Pubblicata: link copiato negli appunti"));
    sharing->setWorking(false);
}

bool PageSharing::unpublish()
{
    if (m_working)
        return false;
    setWorking(true);
    setShareError(std::nullopt);
    // Id and key follow the same precedence as in publish(), so a page that was never recorded can
    // be withdrawn too.
    const std::optional<QString> id = m_heldPublication
        ? std::optional(m_heldPublication->id)
        : (m_context.meeting() ? m_context.meeting()->publishedId : std::nullopt);
    // Nothing to withdraw counts as success: the flag is lowered again and no request is sent.
    if (!id || !m_context.meeting()) {
        setWorking(false);
        return true;
    }
    const std::optional<QString> key
        = m_heldPublication ? std::optional(m_heldPublication->key) : m_context.meeting()->publishedKey;
    (void)unpublishInBackground(this, m_store, m_share, *m_context.meeting(), *id, key);
    return true;
}

QCoro::Task<> PageSharing::unpublishInBackground(QPointer<PageSharing> sharing,
    QPointer<MeetingStore> store,
    std::shared_ptr<ShareServiceHttp> share,
    Meeting meeting,
    QString id,
    std::optional<QString> key)
{
    QCoro::Task<std::expected<void, ShareService::ShareError>> request = share->unpublish(id, key);
    const std::expected<void, ShareService::ShareError> result = co_await std::move(request);
    if (!result) {
        if (sharing)
            sharing->shareFailed(result.error().message());
        co_return;
    }
    // The keys go after the service has confirmed. Removed earlier, a failed request would leave a
    // page online with no id or key to withdraw it by.
    const bool forgotten = forgetPublication(meeting.folder);
    if (store)
        store->reload();
    if (!sharing)
        co_return;
    // Dropped even when the file could not be updated, because the page itself is gone;
    // published() then follows the meeting again.
    sharing->setHeldPublication(std::nullopt);
    if (!forgotten) {
        sharing->shareFailed(
            tr("La pagina online è stata ritirata, ma la cartella dell'incontro non è stata aggiornata."));
        co_return;
    }
    sharing->setWorking(false);
}

void PageSharing::copyPublishedLink()
{
    // Takes the held link first, so a page whose link was not saved can still be copied from here.
    const QString url = publishedURL();
    if (url.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(url);
    m_notice.flash(tr("Link copiato negli appunti"));
}

void PageSharing::shareFailed(const QString &error)
{
    // Told twice: the notice is timed, while shareError stays until the next publish or withdrawal
    // starts. Callers leave lowering the working flag to this method.
    setShareError(error);
    m_notice.flash(error, true);
    setWorking(false);
}

void PageSharing::setShareError(const std::optional<QString> &error)
{
    if (error == m_shareError)
        return;
    m_shareError = error;
    Q_EMIT shareErrorChanged();
}

void PageSharing::setHeldPublication(const std::optional<Publication> &publication)
{
    const bool was = m_heldPublication.has_value();
    m_heldPublication = publication;
    // Silent when nothing was held and nothing is now; replacing one held publication with another
    // does signal, as the link may differ.
    if (was || publication)
        Q_EMIT publicationChanged();
}

void PageSharing::setShowShare(bool on)
{
    if (on && m_context.meeting())
        m_shareIncludeTranscript = NoteSharing::includesTranscript(*m_context.meeting());
    // Closing a closed popover is ignored, but opening one already open signals again, so that the
    // values computed on reading, such as shareConfigured, are read anew.
    if (on == m_showShare && !on)
        return;
    m_showShare = on;
    Q_EMIT sharePopoverChanged();
}

void PageSharing::setShareIncludeTranscript(bool on)
{
    if (on == m_shareIncludeTranscript)
        return;
    // Set before the choice is stored, so without a meeting the switch still moves but nothing is
    // kept.
    m_shareIncludeTranscript = on;
    // Only the choice is kept: the page online changes at the next update.
    if (m_context.meeting())
        (void)Defaults::shared().set(SettingsKeys::shareTranscript.name(m_context.meeting()->id), on);
    Q_EMIT sharePopoverChanged();
}

void PageSharing::setConfirmDisableShare(bool on)
{
    if (on == m_confirmDisableShare)
        return;
    m_confirmDisableShare = on;
    Q_EMIT sharePopoverChanged();
}

bool PageSharing::offersShareTranscript() const
{
    return m_context.meeting() && NoteSharing::transcriptForShare(*m_context.meeting(), m_store).has_value();
}

bool PageSharing::shareTranscriptUnknown() const
{
    // Goes by the meeting's recorded id; a publication held in memory alone does not count here.
    return m_context.meeting() && m_context.meeting()->publishedId
        && !NoteSharing::publishedTranscript(*m_context.meeting()).has_value();
}

void PageSharing::confirmUnpublish()
{
    // The alert closes before the request starts; a failure shows up later through shareError and
    // the notice.
    setConfirmDisableShare(false);
    (void)unpublish();
}

bool PageSharing::shareConfigured() const
{
    return ShareConfig::configured();
}
