/*
 * Shows a meeting's attached files as chips and copies new ones into its folder on a worker
 * thread. add raises the attaching flag and starts a coroutine; once all copies are done, attached
 * lowers the flag, rebuilds the chips and shows one notice for the whole batch. The chips are a
 * snapshot of the disk, renewed by refresh and not when they are read.
 */
#include "ui/detail/AttachmentsTab.h"

#include "Core/base/FileIO.h"
#include "Core/files/documents/Attachment.h"
#include "Core/files/documents/AttachmentFolder.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "platform/filemanager/FileManagerDBus.h"
#include "ui/detail/MeetingPageContext.h"
#include "ui/detail/PageNotice.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

// The context and the notice are kept by reference, so both must outlive the tab.
AttachmentsTab::AttachmentsTab(
    const MeetingPageContext &context, PageNotice &notice, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_notice(notice)
    , m_services(std::move(services))
{
}

bool AttachmentsTab::syncOn() const
{
    // A value that is set decides even when it is false; the engine is asked only when there is
    // none.
    if (m_services.syncOn)
        return *m_services.syncOn;
    return SyncEngine::isAvailable() && SyncEngine::isEnabledByUser();
}

bool AttachmentsTab::staysOnThisMac(qint64 size, bool syncOn)
{
    // Strictly above the limit: a file of exactly cloudSizeLimit bytes gives false.
    return syncOn && size > AttachmentFolder::cloudSizeLimit;
}

bool AttachmentsTab::staysOnThisMac(const QString &path) const
{
    if (!syncOn())
        return false;
    const QFileInfo info(path);
    return info.exists() && staysOnThisMac(info.size(), true);
}

void AttachmentsTab::refresh()
{
    // Without a meeting the list stays empty, which clears the chips of the one before.
    QVariantList chips;
    if (m_context.meeting()) {
        const bool on = syncOn();
        for (const QString &path : MeetingStore::attachments(*m_context.meeting())) {
            const QFileInfo info(path);
            chips.append(QVariantMap{{QStringLiteral("path"), path},
                {QStringLiteral("name"), info.fileName()},
                {QStringLiteral("icon"), Attachment::icon(path)},
                {QStringLiteral("staysHere"), on && staysOnThisMac(info.size(), on)}});
        }
    }
    if (chips == m_chips)
        return;
    m_chips = chips;
    Q_EMIT changed();
}

QString AttachmentsTab::toastText(int ok, int fail, int tooBig, const std::optional<QString> &why, bool syncOn)
{
    // The counts choose the wording: ok = 2 and fail = 1 give "2 aggiunti · 1 non riusciti",
    // followed by the reason if there is one.
    QString text;
    if (fail == 0)
        text = ok == 1 ? tr("Allegato aggiunto") : tr("%n allegati aggiunti", nullptr, ok);
    else if (ok > 0)
        text = tr("%1 aggiunti · %2 non riusciti").arg(ok).arg(fail);
    else
        text = fail == 1 ? tr("Allegato non riuscito") : tr("%n allegati non riusciti", nullptr, fail);
    if (fail > 0 && why)
        text += QStringLiteral(": ") + *why;
    // Files over the limit are already counted in ok, so this part is added to the text and
    // changes no number in it.
    if (tooBig > 0 && syncOn) {
        text += tooBig == 1
            ? tr(" — troppo grande per il server di sincronizzazione: resta solo su questo computer")
            : tr(" — %n troppo grandi per il server di sincronizzazione: restano solo su questo computer",
                nullptr,
                tooBig);
    }
    return text;
}

void AttachmentsTab::showToast(int ok, int fail, int tooBig, const std::optional<QString> &why)
{
    // The failure look follows the count, not words in the text; a failure stays until something
    // replaces it.
    m_notice.show(toastText(ok, fail, tooBig, why, syncOn()),
        fail > 0,
        fail > 0 ? std::nullopt : std::optional(toastDelay));
}

void AttachmentsTab::request()
{
    // The same conditions as in add, so that no files are asked for that it would refuse.
    if (m_context.meeting() && !m_attaching)
        Q_EMIT requested();
}

void AttachmentsTab::add(const QList<QUrl> &files)
{
    if (!m_context.meeting() || files.isEmpty() || m_attaching)
        return;
    QStringList sources;
    for (const QUrl &url : files)
        sources.append(url.toLocalFile());
    // Raised before the copying starts, so that a second add is refused until attached lowers it.
    m_attaching = true;
    Q_EMIT attachingChanged();
    (void)attachInBackground(this, sources, m_context.meeting()->folder);
}

// The folder is fixed at the start, so the files go to the meeting they were chosen for even if
// the page moves on.
QCoro::Task<> AttachmentsTab::attachInBackground(
    QPointer<AttachmentsTab> tab, QStringList sources, QString meetingFolder)
{
    // One after the other, so that each copy sees the names the ones before it took.
    QFuture<QList<AttachmentFolder::AddResult>> copying = QtConcurrent::run([sources, meetingFolder] {
        QList<AttachmentFolder::AddResult> results;
        results.reserve(sources.size());
        for (const QString &source : sources)
            results.append(AttachmentFolder::add(source, meetingFolder));
        return results;
    });
    const QList<AttachmentFolder::AddResult> results = co_await copying;
    // The copying runs to its end without the tab; only the report is dropped.
    if (tab)
        tab->attached(meetingFolder, results);
}

void AttachmentsTab::attached(const QString &meetingFolder, const QList<AttachmentFolder::AddResult> &results)
{
    m_attaching = false;
    Q_EMIT attachingChanged();
    int ok = 0;
    int fail = 0;
    int tooBig = 0;
    std::optional<QString> why;
    for (const AttachmentFolder::AddResult &result : results) {
        switch (result.kind) {
        // A file over the limit was attached all the same, so it counts twice: one normal, one too
        // big and one failed give ok = 2, tooBig = 1, fail = 1.
        case AttachmentFolder::AddResult::Kind::addedTooBig:
            ++tooBig;
            [[fallthrough]];
        case AttachmentFolder::AddResult::Kind::added:
            ++ok;
            break;
        case AttachmentFolder::AddResult::Kind::failed:
            ++fail;
            // With several failures the message of the last one is kept.
            why = result.message;
            break;
        }
    }
    ++m_refreshCount;
    refresh();
    // refresh emits only when the chips differ, but refreshCount has changed in any case and
    // shares this signal.
    Q_EMIT changed();
    // The page moved on to another meeting meanwhile: the notice would speak of the wrong one.
    if (m_context.meeting() && m_context.meeting()->folder == meetingFolder)
        showToast(ok, fail, tooBig, why);
}

void AttachmentsTab::open(const QString &path)
{
    // The chips can be older than the folder, so a file deleted meanwhile is passed over.
    if (!FileIO::exists(path))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void AttachmentsTab::reveal(const QString &path)
{
    // Made at the first use and then kept; a revealer from the services goes before the D-Bus one.
    if (!m_revealer)
        m_revealer = m_services.revealer ? m_services.revealer : std::make_shared<FileManagerDBus>();
    m_revealer->reveal(path);
}

void AttachmentsTab::remove(const QString &path)
{
    (void)MeetingStore::removeAttachment(path); // what could not be removed shows in the bar
    ++m_refreshCount;
    refresh();
    // Needed for refreshCount, as in attached, when the chips come out the same.
    Q_EMIT changed();
}
