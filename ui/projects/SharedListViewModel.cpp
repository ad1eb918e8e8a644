/*
 * Lists the published notes under a header per project and carries out the withdrawal of a web
 * copy. The rows are rebuilt whole from the store whenever its meetings, folder colours or the
 * theme change, and they hold copies of the notes. A withdrawal goes from askDisable() to
 * confirmDisable(), then through a coroutine that may outlive the page, and comes back in
 * finishWithdrawal(). Errors are kept by meeting id outside the rows, so they survive a rebuild,
 * and the working flag lets one withdrawal run at a time.
 */
#include "ui/projects/SharedListViewModel.h"

#include "Core/store/MeetingStore.h"
#include "Core/store/NoteSharing.h"
#include "Core/store/ShareService.h"
#include "Core/store/SharedDigest.h"
#include "Core/store/StoreServices.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <expected>

// The withdrawal runs past the page: the store is the application's, and the page is held only
// through a pointer that tells whether it is still there.
struct SharedListWithdrawal {
    // The parameters are taken by value because the coroutine's frame must own them across the
    // wait: the caller has returned by then, and its references could be dead. Each way through,
    // failed or not, ends at the same report to the page with an error text, empty on success.
    static QCoro::Task<void> run(QPointer<SharedListViewModel> page,
        QPointer<MeetingStore> store,
        std::shared_ptr<ShareService> share,
        Meeting meeting)
    {
        QString error;
        // Without a published id there is nothing to name to the service, so the attempt ends
        // before any request.
        if (!meeting.publishedId) {
            error = SharedListViewModel::tr("Il link di questa nota non si può ritirare da qui.");
        } else if (!share) {
            error = ShareService::ShareError{ShareService::ShareError::Kind::notConfigured, {}}.message();
        } else {
            QCoro::Task<std::expected<void, ShareService::ShareError>> request
                = share->unpublish(*meeting.publishedId, meeting.publishedKey);
            // The page and the store may both be destroyed during this wait, which is why each
            // pointer is tested after it and not before.
            const std::expected<void, ShareService::ShareError> done = co_await std::move(request);
            if (!done) {
                error = done.error().message();
            } else if (store) {
                // The web copy is already gone here. A failed update of the meeting's folder is
                // reported, but the transcript is still forgotten and the store still reloaded.
                if (!store->clearPublished(meeting))
                    error = SharedListViewModel::tr(
                        "La pagina online è stata ritirata, ma la cartella dell'incontro non è stata aggiornata.");
                NoteSharing::forgetPublishedTranscript(meeting);
                store->reload();
            }
        }
        if (page)
            page->finishWithdrawal(meeting.id, error);
    }
};

SharedListViewModel::SharedListViewModel(QObject *parent)
    : SharedListViewModel(MeetingStore::shared(), parent)
{
}

// The three signals cover what a row is made of: the notes, their project's colour, and the accent
// used where a project has none.
SharedListViewModel::SharedListViewModel(MeetingStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    connect(&m_store, &MeetingStore::meetingsChanged, this, &SharedListViewModel::rebuild);
    connect(&m_store, &MeetingStore::folderColorsChanged, this, &SharedListViewModel::rebuild);
    connect(&ThemeManager::shared(), &ThemeManager::coloursChanged, this, &SharedListViewModel::rebuild);
    rebuild();
}

SharedListViewModel::~SharedListViewModel() = default;

void SharedListViewModel::setShare(std::shared_ptr<ShareService> share)
{
    m_share = std::move(share);
}

void SharedListViewModel::setUrlOpener(UrlOpener opener)
{
    m_opener = std::move(opener);
}

int SharedListViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SharedListViewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case KeyRole:
        // The "#" marks a header's key. The group without a project has an empty name, so its key
        // is just "#".
        return row.note ? row.note->id : QStringLiteral("#") + row.project;
    case ProjectRole:
        return row.project;
    case HeaderColorRole:
        return row.color;
    case TitleRole:
        return row.note ? row.note->title : QString();
    case LinkRole:
        return row.note ? shownLink(row.note->publishedURL.value_or(QString())) : QString();
    case ErrorRole:
        // Looked up at each read and not stored in the row, so a changed error needs a rebuild to
        // make the view ask again.
        return row.note ? m_errors.value(row.note->id) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> SharedListViewModel::roleNames() const
{
    return {{KindRole, "kind"},
        {KeyRole, "key"},
        {ProjectRole, "project"},
        {HeaderColorRole, "headerColor"},
        {TitleRole, "title"},
        {LinkRole, "link"},
        {ErrorRole, "error"}};
}

QString SharedListViewModel::shownLink(const QString &url)
{
    QString shown = url;
    shown.replace(QStringLiteral("https://www."), QString());
    shown.replace(QStringLiteral("https://"), QString());
    const qsizetype hash = shown.indexOf(u'#');
    return hash >= 0 ? shown.left(hash) : shown;
}

// A scheme such as "file" or "mailto" is refused, and so is a web address with no host.
bool SharedListViewModel::isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"))
        && !url.host().isEmpty();
}

void SharedListViewModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    const QColor accent = ThemeManager::shared().accent();
    for (const SharedGroup &group : SharedDigest::groups(m_store.meetings())) {
        // The accent stands in when the project has no colour set or its stored value is not a
        // known one. The header and its notes get the same colour.
        QColor colour = accent;
        if (const auto raw = m_store.folderColors().value(group.project); !raw.isEmpty())
            if (const auto named = folderColorFromRaw(raw))
                colour = color(*named);
        m_rows.append({QStringLiteral("header"), group.project, colour, std::nullopt});
        for (const Meeting &note : group.notes)
            m_rows.append({QStringLiteral("note"), group.project, colour, note});
    }
    endResetModel();
    Q_EMIT contentChanged();
}

// Null for a header or a row out of range. The pointer leads into m_rows and dies with the next
// rebuild, so whoever needs the note for longer must copy it.
const Meeting *SharedListViewModel::noteAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).note)
        return nullptr;
    return &*m_rows.at(row).note;
}

void SharedListViewModel::openPage(int row)
{
    const Meeting *note = noteAt(row);
    if (!note || !note->publishedURL)
        return;
    // The link comes from "meta.json", which sync or another program may have written.
    const QUrl url(*note->publishedURL, QUrl::StrictMode);
    if (isWebLink(url) && m_opener)
        (void)m_opener(url);
}

void SharedListViewModel::copyLink(int row)
{
    const Meeting *note = noteAt(row);
    if (!note || !note->publishedURL)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The full link, with the fragment that shownLink() leaves out.
    clipboard->setText(*note->publishedURL);
}

void SharedListViewModel::openNote(int row)
{
    if (const Meeting *note = noteAt(row))
        Q_EMIT openMeetingRequested(note->id);
}

void SharedListViewModel::openProject(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Row &header = m_rows.at(row);
    // The header of the notes without a project has no name and opens nothing.
    if (header.kind == QLatin1StringView("header") && !header.project.isEmpty())
        Q_EMIT openProjectRequested(header.project);
}

void SharedListViewModel::askDisable(int row)
{
    const Meeting *note = noteAt(row);
    if (!note || m_working)
        return;
    // A copy, so the open question keeps its note even if a rebuild moves or drops the row.
    m_rowToDisable = *note;
    Q_EMIT rowToDisableChanged();
}

void SharedListViewModel::closeDisable()
{
    if (!m_rowToDisable)
        return;
    m_rowToDisable.reset();
    Q_EMIT rowToDisableChanged();
}

void SharedListViewModel::confirmDisable()
{
    if (!m_rowToDisable || m_working)
        return;
    // Copied first, because closeDisable() empties the optional it comes from.
    const Meeting meeting = *m_rowToDisable;
    closeDisable();
    // A new attempt: the last one's reason goes.
    if (m_errors.remove(meeting.id) > 0)
        rebuild();
    // Must come before the coroutine starts. A task runs at once up to its first wait, and without
    // a published id or a share client it finishes inside the call; setting the flag afterwards
    // would leave the page working for good.
    setWorking(true);
    // A client given through setShare() wins; otherwise the store's is fetched anew for each
    // attempt.
    std::shared_ptr<ShareService> share = m_share ? m_share : m_store.services().share;
    (void)SharedListWithdrawal::run(QPointer<SharedListViewModel>(this),
        QPointer<MeetingStore>(&m_store),
        std::move(share),
        meeting);
}

// Only a failure rebuilds here, to show its reason. After a success the rows follow the store's
// signals. The flag falls last, when the error is already in place.
void SharedListViewModel::finishWithdrawal(const QString &meetingID, const QString &error)
{
    if (!error.isEmpty()) {
        m_errors.insert(meetingID, error);
        rebuild();
    }
    setWorking(false);
}

void SharedListViewModel::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    Q_EMIT workingChanged();
}
