#include "Core/store/FolderKeyRewrite.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/store/FileStamp.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectCatalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kPlacedPerTurn = 250;
const QString s_folderKey = QStringLiteral("folder");

bool writeUnsynced(const QString &path, const QByteArray &bytes)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return false;
        }
        written += n;
    }
    return ::close(fd) == 0;
}

// Everything written so far on the file system of `folder` reaches the disk, in one flush.
void flushFileSystem(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace

// Beside "meta.json", hidden.
QString FolderKeyRewrite::pendingPath(const QString &meetingFolder)
{
    return meetingFolder + QStringLiteral("/.meta.json.rewrite");
}

struct FolderKeyRewrite::Prepared {
    enum class Step {
        unchanged, // already as asked
        replace, // the pending file goes in place
        remove, // nothing is left in the file: it goes
        failed, // damaged, or not written
    };
    struct File {
        Step step = Step::failed;
        FileStamp read; // "meta.json" as the worker found it
    };
    QList<File> files;
};

FolderKeyRewrite::FolderKeyRewrite(QStringList meetingFolders, std::optional<QString> project, QObject *parent)
    : QObject(parent)
    , m_folders(std::move(meetingFolders))
    , m_project(std::move(project))
{
    if (m_project && m_project->isEmpty())
        m_project.reset();
}

FolderKeyRewrite::~FolderKeyRewrite() = default;

void FolderKeyRewrite::start(Progress progress, Done done)
{
    m_progress = std::move(progress);
    m_done = std::move(done);
    const QPointer<FolderKeyRewrite> self(this);
    QThreadPool::globalInstance()->start([self, folders = m_folders, project = m_project] {
        auto prepared = std::make_shared<Prepared>();
        prepared->files.resize(folders.size());
        for (qsizetype i = 0; i < folders.size(); ++i) {
            Prepared::File &file = prepared->files[i];
            const QString meta = MetaFile::path(folders[i]);
            file.read = FileStamp::of(meta);
            std::expected<QJsonObject, MetaFile::LoadError> object = MetaFile::load(folders[i]);
            if (!object || !FileIO::mayWrite(meta) || !FileIO::isRegularOrMissing(meta))
                continue; // a damaged file is kept: failed
            const bool already
                = project ? object->value(s_folderKey) == QJsonValue(*project) : !object->contains(s_folderKey);
            if (already) {
                file.step = Prepared::Step::unchanged;
                continue;
            }
            if (project)
                object->insert(s_folderKey, *project);
            else
                object->remove(s_folderKey);
            if (object->isEmpty())
                file.step = Prepared::Step::remove;
            else if (writeUnsynced(pendingPath(folders[i]), MetaFile::bytes(*object)))
                file.step = Prepared::Step::replace;
        }
        // The new bytes are on the disk before any of them takes the place of the old.
        if (!folders.isEmpty())
            flushFileSystem(folders.first());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, prepared] {
                if (!self)
                    return;
                self->m_prepared = prepared;
                self->placeSome();
            },
            Qt::QueuedConnection);
    });
}

void FolderKeyRewrite::placeSome()
{
    const qsizetype end = std::min(m_folders.size(), m_next + kPlacedPerTurn);
    for (; m_next < end; ++m_next) {
        const QString &folder = m_folders[m_next];
        const Prepared::File &file = m_prepared->files[m_next];
        const QString meta = MetaFile::path(folder);
        const QString pending = pendingPath(folder);
        const bool untouched = FileStamp::of(meta) == file.read;
        switch (file.step) {
        case Prepared::Step::unchanged:
            if (!untouched)
                m_saved = ProjectCatalog::writeFolderKey(folder, m_project) && m_saved;
            break;
        case Prepared::Step::failed:
            m_saved = false;
            break;
        case Prepared::Step::remove:
            // Written anew from what the file holds now: the removal of the key is all it asks.
            m_saved = ProjectCatalog::writeFolderKey(folder, m_project) && m_saved;
            break;
        case Prepared::Step::replace:
            // rename(2) replaces the old file in one step (QFile::rename refuses an existing one).
            if (untouched && FileIO::mayWrite(meta) && FileIO::isRegularOrMissing(meta)
                && ::rename(QFile::encodeName(pending).constData(), QFile::encodeName(meta).constData()) == 0) {
                break;
            }
            // Changed since it was read (an edit made meanwhile), or not movable: written from
            // what it holds now.
            QFile::remove(pending);
            m_saved = ProjectCatalog::writeFolderKey(folder, m_project) && m_saved;
            break;
        }
    }
    if (m_progress)
        m_progress(m_next, m_folders.size());
    if (m_next < m_folders.size()) {
        QTimer::singleShot(0, this, &FolderKeyRewrite::placeSome);
        return;
    }
    if (!m_saved)
        Log::line(Log::Area::norvane, QStringLiteral("progetto: alcune riunioni non sono state aggiornate"));
    // The renames reach the disk together, then the caller hears of it.
    const QPointer<FolderKeyRewrite> self(this);
    QThreadPool::globalInstance()->start([self, folder = m_folders.value(0)] {
        if (!folder.isEmpty())
            flushFileSystem(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->m_done)
                    self->m_done(self->m_saved);
            },
            Qt::QueuedConnection);
    });
}
