#include "maintenance/UpdateStaging.h"

#include "maintenance/UpdateTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

namespace {

struct ReadFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive *a) const { archive_write_free(a); }
};

// The components of a relative path, "." dropped; none for an absolute path.
std::optional<QStringList> components(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;
    QStringList out;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part != u"."_qs)
            out.append(part);
    }
    return out;
}

QString cleanMemberPath(const char *raw)
{
    QString path = raw ? QString::fromUtf8(raw) : QString();
    while (path.startsWith(u"./"_qs))
        path = path.mid(2);
    return path;
}

std::optional<QString> extract(const QString &archivePath, const QString &stageDir)
{
    std::unique_ptr<archive, ReadFree> reader(archive_read_new());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        return u"archivio illeggibile"_qs;
    std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(),
        // Members are checked first and written under the stage by absolute paths, so the writer
        // refuses only what would pass through a link or climb a folder.
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS
            | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return u"archivio illeggibile"_qs;
        const QString path = cleanMemberPath(archive_entry_pathname(entry));
        if (path.isEmpty())
            continue; // the archive's own "./"
        if (!UpdateStaging::memberPathAllowed(path))
            return u"percorso non ammesso: "_qs + path;
        if (archive_entry_hardlink(entry))
            return u"collegamento non ammesso: "_qs + path;
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            if (!UpdateStaging::linkTargetAllowed(path, QString::fromUtf8(archive_entry_symlink(entry))))
                return u"collegamento non ammesso: "_qs + path;
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return u"tipo di file non ammesso: "_qs + path;
        }
        const QByteArray target = QFile::encodeName(stageDir + u'/' + path);
        archive_entry_set_pathname(entry, target.constData());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return u"scrittura non riuscita: "_qs + path + u" ("_qs
                + QString::fromUtf8(archive_error_string(writer.get())) + u')';
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int r = ARCHIVE_OK;
            while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                    return u"scrittura non riuscita: "_qs + path;
            }
            if (r != ARCHIVE_EOF)
                return u"archivio illeggibile"_qs;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return u"scrittura non riuscita: "_qs + path;
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return u"scrittura non riuscita"_qs;
    return std::nullopt;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

bool UpdateStaging::memberPathAllowed(const QString &path)
{
    const std::optional<QStringList> parts = components(path);
    if (!parts || parts->isEmpty() || parts->first() != u"Norvane"_qs)
        return false;
    return !parts->contains(u".."_qs);
}

bool UpdateStaging::linkTargetAllowed(const QString &memberPath, const QString &target)
{
    std::optional<QStringList> where = components(memberPath);
    const std::optional<QStringList> steps = components(target);
    if (!where || !steps || steps->isEmpty())
        return false;
    where->removeLast(); // the link's own folder
    for (const QString &step : *steps) {
        if (step == u".."_qs) {
            if (where->size() <= 1)
                return false; // would leave "Norvane/"
            where->removeLast();
        } else {
            where->append(step);
        }
    }
    return !where->isEmpty() && where->first() == u"Norvane"_qs;
}

bool UpdateStaging::digestMatches(const QString &archive, const QString &expectedSha256)
{
    const std::optional<QString> digest = UpdateTrust::sha256(archive);
    return digest && UpdateTrust::sameDigest(*digest, expectedSha256);
}

bool UpdateStaging::placeModel(const QString &from, const QString &to)
{
    QFile::remove(to);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out >= 0) {
            const bool cloned = ::ioctl(out, FICLONE, in) == 0;
            ::close(out);
            if (cloned) {
                ::close(in);
                return true;
            }
            ::unlink(target.constData());
        }
        ::close(in);
    }
    if (::link(source.constData(), target.constData()) == 0)
        return true;
    return copyFile(from, to);
}

std::expected<QString, QString> UpdateStaging::stage(const Request &request)
{
    if (!digestMatches(request.archive, request.expectedSha256))
        return std::unexpected(u"impronta del pacchetto diversa da quella firmata"_qs);
    const QString stageDir
        = request.stageParent + u"/.norvane-stage-"_qs + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(stageDir))
        return std::unexpected(u"cartella di preparazione non creata"_qs);
    const auto fail = [&](const QString &reason) -> std::expected<QString, QString> {
        QDir(stageDir).removeRecursively();
        return std::unexpected(reason);
    };
    // The writer refuses any linked folder on the way, so the stage is named by its real path.
    if (const std::optional<QString> problem = extract(request.archive, QFileInfo(stageDir).canonicalFilePath()))
        return fail(*problem);
    const QString tree = stageDir + u"/Norvane"_qs;
    const QFileInfo treeInfo(tree);
    if (!treeInfo.isDir() || treeInfo.isSymLink())
        return fail(u"manca la cartella Norvane"_qs);

    const QString model = tree + u'/' + modelPath.toString();
    if (request.installedModel) {
        QDir().mkpath(QFileInfo(model).absolutePath());
        if (!placeModel(*request.installedModel, model))
            return fail(u"modello non copiato"_qs);
    } else if (request.modelSha256 && !request.modelSha256->isEmpty()) {
        const std::optional<QString> digest = UpdateTrust::sha256(model);
        if (!digest || !UpdateTrust::sameDigest(*digest, *request.modelSha256))
            return fail(u"modello diverso da quello firmato"_qs);
    }

    QProcess probe;
    probe.setProgram(tree + u"/bin/norvane"_qs);
    probe.setArguments({u"--version"_qs});
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start();
    const bool finished = probe.waitForStarted(static_cast<int>(request.probeTimeout.count()))
        && probe.waitForFinished(static_cast<int>(request.probeTimeout.count()));
    if (!finished) {
        probe.kill();
        probe.waitForFinished(1000);
        return fail(u"la nuova versione non risponde"_qs);
    }
    const QString printed = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0
        || printed != u"Norvane "_qs + request.expectedVersion)
        return fail(u"la nuova versione non è quella annunciata"_qs);
    return tree;
}
