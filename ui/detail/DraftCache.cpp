/*
 * Holds drafts that could not be written, in a hash keyed by meeting and file, and a list of the
 * open pages' NoteDrafts. keep() puts a draft in and take() hands it out once; flushMeeting() asks
 * the open pages to save and then checks the hash. When the application is about to quit, what is
 * left in the hash is written out as emergency copies.
 */
#include "ui/detail/DraftCache.h"

#include "Core/base/FileIO.h"
#include "Core/base/PathComponent.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"
#include "ui/detail/NoteDrafts.h"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDrafts, "norvane.detail.drafts")

DraftCache::DraftCache(QObject *parent)
    : QObject(parent)
{
    // The open pages write theirs on the same signal; these have no page any more.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DraftCache::writeKeptDrafts);
}

DraftCache &DraftCache::shared()
{
    // Allocated and not deleted, so no static destructor runs on it after the application object
    // is gone.
    static DraftCache *instance = new DraftCache;
    return *instance;
}

DraftCache *DraftCache::create(QQmlEngine *, QJSEngine *engine)
{
    DraftCache *cache = &shared();
    // The QML engine would otherwise own the singleton and delete it, while shared() still hands
    // it out.
    engine->setObjectOwnership(cache, QJSEngine::CppOwnership);
    return cache;
}

QString DraftCache::key(const QString &meetingID, const QString &file)
{
    // The line break separates the two parts; writeKeptDrafts() cuts at the first one, so a
    // meeting id must not contain any.
    return meetingID + u'\n' + file;
}

void DraftCache::keep(const QString &meetingID, const QString &file, const Entry &entry)
{
    m_entries.insert(key(meetingID, file), entry);
}

std::optional<DraftCache::Entry> DraftCache::take(const QString &meetingID, const QString &file)
{
    const auto it = m_entries.find(key(meetingID, file));
    if (it == m_entries.end())
        return std::nullopt;
    Entry entry = *it;
    m_entries.erase(it);
    return entry;
}

bool DraftCache::holds(const QString &meetingID, const QString &file) const
{
    return m_entries.contains(key(meetingID, file));
}

void DraftCache::registerDrafts(NoteDrafts *drafts)
{
    if (drafts && !m_open.contains(drafts))
        m_open.append(drafts);
}

void DraftCache::unregisterDrafts(NoteDrafts *drafts)
{
    m_open.removeAll(drafts);
    // A QPointer turns null when its object is destroyed, so this also sweeps out pages that went
    // away without unregistering.
    m_open.removeAll(nullptr);
}

bool DraftCache::flushMeeting(const QString &meetingID)
{
    bool saved = true;
    for (const QPointer<NoteDrafts> &drafts : std::as_const(m_open)) {
        // flushSaves() stands before the && so that it runs for every matching page, even after an
        // earlier one has failed.
        if (drafts && drafts->meetingID() == meetingID)
            saved = drafts->flushSaves() && saved;
    }
    return saved && !holds(meetingID, QStringLiteral("mynotes.md")) && !holds(meetingID, QStringLiteral("notes.md"));
}

QString DraftCache::emergencyFolder()
{
    return Storage::appSupportDirectory() + QStringLiteral("/Unsaved notes");
}

QString DraftCache::writeEmergencyCopy(const QString &meetingID, const QString &file, const QString &draft)
{
    // The id names a file of ours: it must be one path component.
    const QString stem = PathComponent::isValid(meetingID) ? meetingID : QStringLiteral("meeting");
    const QString folder = emergencyFolder();
    const QString location = folder + u'/' + stem + u' ' + file;
    // The folder is created on first need; a failure of either step ends in the notice and an
    // empty result.
    if (!QDir().mkpath(folder) || !FileIO::writeText(location, draft)) {
        qCWarning(lcDrafts) << "no emergency copy of" << file << "of" << meetingID;
        LocalNotice::show(tr("Norvane · Modifica non salvata"),
            tr("Non sono riuscito a salvare i tuoi appunti (disco pieno o cartella non scrivibile). "
               "Copia il testo altrove per non perderlo."));
        return {};
    }
    qCWarning(lcDrafts) << "unsaved draft of" << file << "of" << meetingID << "copied to" << location;
    LocalNotice::show(tr("Norvane · Modifica non salvata"),
        tr("Una copia delle note non salvate è in %1.").arg(location));
    return location;
}

void DraftCache::writeKeptDrafts()
{
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The key "m1\nnotes.md" is cut at 2, giving "m1" and, from 3 on, "notes.md".
        const qsizetype cut = it.key().indexOf(u'\n');
        (void)writeEmergencyCopy(it.key().left(cut), it.key().mid(cut + 1), it->draft);
    }
    m_entries.clear();
}
