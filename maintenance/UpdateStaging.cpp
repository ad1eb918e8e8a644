/*
 * Unpacks an update package into a fresh stage folder and hands it over only once it matches the
 * member list. stage runs the steps in order: the archive's digest, the list and the free space,
 * the stage and its lock, extract, the model, verify, and a trial run of the new program. extract
 * checks each member against the list before writing it and records the modes it sets; verify
 * reads the tree back and expects those same modes. Once the lock has been requested, failures go
 * through one lambda that removes the stage.
 */
#include "maintenance/UpdateStaging.h"

#include "maintenance/UpdateTrust.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// More than any disk holds: 8 PiB, the largest whole number a JSON size is read as exactly.
constexpr qint64 kMostADiskHolds = qint64(1) << 53;

using Type = UpdateInfo::File::Type;
using UpdateStaging::Failure;

const QString top = u"Norvane"_qs;

// These deleters let extract return early at any point without leaking a libarchive handle.
struct ReadFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive *a) const { archive_write_free(a); }
};

Failure verification(const QString &reason)
{
    return {Failure::Kind::verification, reason, 0};
}

// An exhausted quota is treated like a full disk, so the caller hears about missing room and not
// about a bad package.
bool spaceError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The process's umask, read without changing it (umask(2) would, for every thread at once).
mode_t currentUmask()
{
    QFile status(u"/proc/self/status"_qs);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The kernel prints the mask in octal, hence base 8: "0022" is read as 022.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    // The customary default, used when the file cannot be opened or has no readable mask.
    return 022;
}

// The permissions a member gets: its basic bits as packed, never set-id, sticky or writable by
// everyone, under the umask. Nothing in a package needs more.
mode_t allowedMode(mode_t packed, mode_t mask)
{
    // For example, 04777 under a umask of 022 first becomes 0775 and then 0755.
    return (packed & 0775) & ~mask;
}

// Brings archive names to the form the list check needs: "./Norvane/bin/" becomes "Norvane/bin",
// and "./" or a null name becomes empty. A lone "." stays and is refused later by
// memberPathAllowed.
QString cleanMemberPath(const char *raw)
{
    QString path = raw ? QString::fromUtf8(raw) : QString();
    while (path.startsWith(u"./"_qs))
        path = path.mid(2);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Below "Norvane/": "" for the top folder itself.
QString relative(const QString &memberPath)
{
    // The extra one skips the slash, so "Norvane/bin/norvane" gives "bin/norvane". The path must
    // have passed memberPathAllowed, which makes sure that it starts with the top folder.
    return memberPath == top ? QString() : memberPath.mid(top.size() + 1);
}

QString writerError(archive *writer)
{
    const char *text = archive_error_string(writer);
    return text ? QString::fromUtf8(text) : QString();
}

// Tells a full disk from other write errors by the error number the writer kept. The needed size
// is left at 0 here, and stage fills it in.
Failure writeFailure(archive *writer, const QString &path)
{
    if (spaceError(archive_errno(writer)))
        return {Failure::Kind::noSpace, u"spazio esaurito scrivendo "_qs + path, 0};
    return verification(u"scrittura non riuscita: "_qs + path + u" ("_qs + writerError(writer) + u')');
}

struct Extracted {
    QHash<QString, mode_t> modes; // what each file and folder must carry, by path below "Norvane/"
};

// Works in one pass over the archive, then creates the links, then looks for listed members that
// never came. It returns nothing on success; on failure it leaves a partial tree, which stage
// removes.
std::optional<Failure> extract(const UpdateStaging::Request &request,
    const QHash<QString, UpdateInfo::File> &listed,
    const QString &stageDir,
    Extracted &out)
{
    std::unique_ptr<archive, ReadFree> reader(archive_read_new());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(request.archive).constData(), 1 << 16) != ARCHIVE_OK)
        return verification(u"archivio illeggibile"_qs);
    std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
    // Members are checked first and written under the stage by absolute paths; links come last,
    // so nothing is ever written through one. No ARCHIVE_EXTRACT_PERM: the umask holds.
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    const mode_t mask = currentUmask();
    // Seeded with the top folder, so that "Norvane/bin" finds its parent even if the archive has
    // no entry for "Norvane" itself.
    UpdateStaging::Members accepted{{top, Type::folder}};
    QList<std::pair<QString, QString>> links; // member path, target
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning from the reader ends the extraction as well, since only a plain OK is
        // accepted.
        if (status != ARCHIVE_OK)
            return verification(u"archivio illeggibile"_qs);
        const QString path = cleanMemberPath(archive_entry_pathname(entry));
        if (path.isEmpty())
            continue; // the archive's own "./"
        if (!UpdateStaging::memberPathAllowed(path))
            return verification(u"percorso non ammesso: "_qs + path);
        // A hard link would take its content from another file instead of carrying its own, so it
        // is refused whatever type the entry reports.
        if (archive_entry_hardlink(entry))
            return verification(u"collegamento non ammesso: "_qs + path);
        const mode_t fileType = archive_entry_filetype(entry);
        Type type = Type::file;
        if (fileType == AE_IFDIR)
            type = Type::folder;
        else if (fileType == AE_IFLNK)
            type = Type::link;
        else if (fileType != AE_IFREG)
            return verification(u"tipo di file non ammesso: "_qs + path);
        const QString rel = relative(path);
        if (rel.isEmpty()) {
            if (type != Type::folder)
                return verification(u"Norvane non è una cartella"_qs);
        } else {
            const auto known = listed.constFind(rel);
            if (known == listed.constEnd())
                return verification(u"file non nell'elenco firmato: "_qs + rel);
            if (known->type != type)
                return verification(u"tipo diverso da quello firmato: "_qs + rel);
            if (accepted.contains(path))
                return verification(u"file ripetuto: "_qs + rel);
            // Every folder on the way is a folder of the list, never a link.
            const qsizetype slash = path.lastIndexOf(u'/');
            // An unknown parent defaults to link, so a missing folder and a linked one fail the
            // same test. It also fixes an order: "Norvane/bin" must come in the archive before
            // "Norvane/bin/norvane".
            if (accepted.value(path.left(slash), Type::link) != Type::folder)
                return verification(u"cartella mancante o non ammessa per "_qs + rel);
            // The header's size is compared before any data is written, so a member of the wrong
            // length is refused without filling the disk.
            if (type == Type::file && archive_entry_size(entry) != known->size)
                return verification(u"dimensione diversa da quella firmata: "_qs + rel);
            if (type == Type::link && QString::fromUtf8(archive_entry_symlink(entry)) != known->target)
                return verification(u"collegamento diverso da quello firmato: "_qs + rel);
        }
        accepted.insert(path, type);
        // The link is already in accepted, so a member placed beneath it fails the parent test
        // above. It gets no recorded mode, and verify asks for none.
        if (type == Type::link) {
            links.append({path, QString::fromUtf8(archive_entry_symlink(entry))});
            continue;
        }
        const mode_t mode = allowedMode(archive_entry_perm(entry), mask);
        archive_entry_set_perm(entry, mode);
        // The reduced mode is recorded, not the packed one, because verify compares it with what
        // is on the disk.
        out.modes.insert(rel, mode);
        const QByteArray target = QFile::encodeName(stageDir + u'/' + path);
        // From here the entry carries the absolute path inside the stage, while path keeps the
        // member's name for the messages.
        archive_entry_set_pathname(entry, target.constData());
        // A warning is a failure too: libarchive reports a failed write(2) as one.
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return writeFailure(writer.get(), path);
        if (type == Type::file && archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int r = ARCHIVE_OK;
            // Each block brings its own offset, so gaps in a sparse file are kept. The loop must
            // end with ARCHIVE_EOF; any other result means that the data broke off.
            while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return writeFailure(writer.get(), path);
            }
            if (r != ARCHIVE_EOF)
                return verification(u"archivio illeggibile"_qs);
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return writeFailure(writer.get(), path);
    }
    // The writer puts off some folder attributes until it closes, so errors can still appear here
    // after every entry was finished.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return writeFailure(writer.get(), top);

    // Resolved only now that accepted is complete, so a link may point to a member that came later
    // in the archive.
    for (const auto &[path, target] : links) {
        if (!UpdateStaging::resolveLink(path, target, accepted))
            return verification(u"collegamento non ammesso: "_qs + path);
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(stageDir + u'/' + path).constData())
            != 0) {
            if (spaceError(errno))
                return Failure{Failure::Kind::noSpace, u"spazio esaurito scrivendo "_qs + path, 0};
            return verification(u"collegamento non creato: "_qs + path);
        }
    }
    // The pass above refused what the list does not name; this one refuses a package that lacks
    // something listed. The model is exempt when stage is going to take it from the installation.
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        const bool placedLater = request.installedModel && it.key() == UpdateStaging::modelPath;
        if (!placedLater && !accepted.contains(top + u'/' + it.key()))
            return verification(u"manca "_qs + it.key());
    }
    return std::nullopt;
}

// Reads every member back: what is on the disk is what the maker signed.
std::optional<Failure> verify(const QString &tree,
    const UpdateStaging::Request &request,
    const QHash<QString, UpdateInfo::File> &listed,
    const Extracted &extracted)
{
    for (const UpdateInfo::File &file : request.files) {
        const QString path = tree + u'/' + file.path;
        const QByteArray native = QFile::encodeName(path);
        const bool placedModel = request.installedModel && file.path == UpdateStaging::modelPath;
        struct stat info {
        };
        if (file.type == Type::link) {
            // readlink adds no terminator, so the returned length cuts the buffer. A target longer
            // than the buffer arrives truncated.
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(native.constData(), target.data(), static_cast<size_t>(target.size()));
            if (length < 0 || QString::fromUtf8(target.left(length)) != file.target)
                return verification(u"collegamento diverso da quello firmato: "_qs + file.path);
            continue;
        }
        if (file.type == Type::folder) {
            if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                return verification(u"manca la cartella "_qs + file.path);
            if ((info.st_mode & 07777) != extracted.modes.value(file.path))
                return verification(u"permessi diversi: "_qs + file.path);
            continue;
        }
        // O_NOFOLLOW refuses a link in a file's place. O_NONBLOCK keeps the open from waiting on a
        // named pipe, which the fstat check then turns away.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return verification(u"manca "_qs + file.path);
        // Closes the descriptor on the way out. The return for a full disk further down is of
        // another kind and closes it by itself.
        const auto failed = [fd](const QString &reason) {
            ::close(fd);
            return verification(reason);
        };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return failed(u"non è un file: "_qs + file.path);
        if (info.st_size != file.size)
            return failed(u"dimensione diversa da quella firmata: "_qs + file.path);
        // The modes are not compared for it either: extract recorded none, and a hard link shares
        // the mode of the installed file.
        if (placedModel) {
            // The installed model, linked or cloned in: read already when it was installed.
            ::close(fd);
            continue;
        }
        if ((info.st_mode & 07777) != extracted.modes.value(file.path))
            return failed(u"permessi diversi: "_qs + file.path);
        // Hashes through the descriptor that was just examined, so type, size and content are
        // those of one file even if the path were to change meanwhile.
        const std::optional<QString> digest = UpdateTrust::sha256(fd);
        if (!digest || *digest != file.sha256)
            return failed(u"contenuto diverso da quello firmato: "_qs + file.path);
        // On the disk before the swap relies on it.
        if (::fsync(fd) != 0 && spaceError(errno)) {
            ::close(fd);
            return Failure{Failure::Kind::noSpace, u"spazio esaurito scrivendo "_qs + file.path, 0};
        }
        ::close(fd);
    }
    // Nothing beside what the list names.
    QDirIterator it(tree,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    // The iterator lists linked folders but does not enter them. Cutting the tree's length and one
    // slash gives the path in the list's form, such as "bin/norvane".
    while (it.hasNext()) {
        const QString rel = it.next().mid(tree.size() + 1);
        if (!listed.contains(rel) && !(request.installedModel && rel == UpdateStaging::modelPath))
            return verification(u"file non nell'elenco firmato: "_qs + rel);
    }
    return std::nullopt;
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so an existing target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Empty and absolute paths give none. Repeated slashes collapse, so "a//b" reads as "a" and "b".
std::optional<QStringList> components(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

// "Norvane" and "Norvane/bin" pass; "bin/norvane", "/Norvane" and "Norvane/../x" do not.
bool UpdateStaging::memberPathAllowed(const QString &path)
{
    const std::optional<QStringList> parts = components(path);
    if (!parts || parts->isEmpty() || parts->first() != top)
        return false;
    return !parts->contains(u".."_qs) && !parts->contains(u"."_qs);
}

// Walks the target step by step over the accepted members without touching the disk. For
// "Norvane/lib/x" with target "../bin/norvane", the walk starts at "Norvane/lib", goes up to
// "Norvane", finds "Norvane/bin" as a folder and ends at the file "Norvane/bin/norvane". An
// absolute target gives none.
std::optional<QString> UpdateStaging::resolveLink(
    const QString &memberPath, const QString &target, const Members &accepted)
{
    if (!memberPathAllowed(memberPath) || memberPath == top)
        return std::nullopt;
    const std::optional<QStringList> steps = components(target);
    if (!steps || steps->isEmpty())
        return std::nullopt;
    QStringList where = memberPath.split(u'/', Qt::SkipEmptyParts);
    where.removeLast(); // the link's own folder: never empty, "Norvane" at least
    Type reached = Type::folder;
    for (const QString &step : *steps) {
        if (reached != Type::folder)
            return std::nullopt; // a file is no folder to go on from
        if (step == u"."_qs)
            continue;
        if (step == u".."_qs) {
            // Tested at each step, not on the final result, so "../Norvane/bin" from directly
            // below the top folder is refused although it would come back in.
            if (where.size() <= 1)
                return std::nullopt; // would leave "Norvane/"
            where.removeLast();
            continue;
        }
        where.append(step);
        const auto known = accepted.constFind(where.join(u'/'));
        if (known == accepted.constEnd() || *known == Type::link)
            return std::nullopt; // nothing known there, or a link: never followed
        reached = *known;
    }
    if (where.size() <= 1)
        return std::nullopt; // the top folder itself
    return where.join(u'/');
}

// Counts the blocks open to ordinary users, without those reserved for root. It gives -1 when the
// filesystem cannot be asked.
qint64 UpdateStaging::freeSpace(const QString &folder)
{
    struct statvfs info {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

bool UpdateStaging::digestMatches(const QString &archive, const QString &expectedSha256)
{
    const std::optional<QString> digest = UpdateTrust::sha256(archive);
    return digest && UpdateTrust::sameDigest(*digest, expectedSha256);
}

// Tries the cheapest way first: a clone, which shares the blocks but is a file of its own, then a
// hard link, which works only within one filesystem, then a full copy.
bool UpdateStaging::placeModel(const QString &from, const QString &to)
{
    // Both the exclusive create and link fail on an existing name, so an earlier file has to go
    // first.
    QFile::remove(to);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out >= 0) {
            // FICLONE fails where the filesystem cannot share blocks or the two files lie on
            // different ones. The empty target is then unlinked to free the name for the hard
            // link.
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

// Returns the finished tree together with its lock, or the first failure met. The installed model,
// when given, stands in for the one in the package and is neither counted in full nor hashed
// again.
std::expected<UpdateStaging::Staged, Failure> UpdateStaging::stage(const Request &request)
{
    // Comes before anything else, so an archive with the wrong digest is never unpacked and leaves
    // no stage behind.
    if (!digestMatches(request.archive, request.expectedSha256))
        return std::unexpected(
            Failure{Failure::Kind::digest, u"impronta del pacchetto diversa da quella firmata"_qs, 0});
    QHash<QString, UpdateInfo::File> listed;
    qint64 needed = 0;
    for (const UpdateInfo::File &file : request.files) {
        if (listed.contains(file.path))
            return std::unexpected(verification(u"elenco firmato con un file ripetuto: "_qs + file.path));
        listed.insert(file.path, file);
        const bool placedModel = request.installedModel && file.path == modelPath;
        // What the files take, a block each at least, and a block for every other entry. Each
        // size is at most what a JSON number holds exactly; their sum is kept below that too, so
        // it never wraps into a small or negative need that any disk seems to have room for.
        const qint64 takes = 4096 + (placedModel ? 0 : (std::max<qint64>(file.size, 0) + 4095) / 4096 * 4096);
        // Compared by subtraction, so that the sum is never formed when it would be too large. A
        // file of 5000 bytes takes 4096 + 8192 = 12288, a folder 4096.
        if (takes > kMostADiskHolds - needed)
            return std::unexpected(verification(u"elenco firmato più grande di qualunque disco"_qs));
        needed += takes;
    }
    // An unknown amount of free space does not stop the update; a disk that is really full is then
    // noticed while writing.
    if (const qint64 free = freeSpace(request.stageParent); free >= 0 && free < needed)
        return std::unexpected(Failure{Failure::Kind::noSpace, u"spazio esaurito prima di estrarre"_qs, needed});
    if (request.afterSpaceCheck)
        request.afterSpaceCheck();

    // The prefix is what repair looks for when it sweeps leftovers, and the UUID keeps two runs
    // apart.
    const QString stageDir = request.stageParent + u'/' + UpdateInstall::stagePrefix.toString()
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(stageDir))
        return std::unexpected(verification(u"cartella di preparazione non creata"_qs));
    // Taken before anything is unpacked, so that a repair running in another process finds the
    // stage held and leaves it in place.
    std::shared_ptr<UpdateInstall::StageLock> lock = UpdateInstall::StageLock::take(stageDir);
    // Lets go of the lock, removes the whole stage and passes the failure on. For a full disk it
    // puts in the estimate from above, since the steps that report it only know 0.
    const auto fail = [&](Failure failure) -> std::expected<Staged, Failure> {
        lock.reset();
        QDir(stageDir).removeRecursively();
        if (failure.kind == Failure::Kind::noSpace)
            failure.needed = needed;
        return std::unexpected(std::move(failure));
    };
    if (!lock)
        return fail(verification(u"cartella di preparazione non bloccata"_qs));
    // The writer refuses any linked folder on the way, so the stage is named by its real path.
    Extracted extracted;
    if (std::optional<Failure> problem = extract(request, listed, QFileInfo(stageDir).canonicalFilePath(), extracted))
        return fail(std::move(*problem));
    const QString tree = stageDir + u'/' + top;
    const QFileInfo treeInfo(tree);
    if (!treeInfo.isDir() || treeInfo.isSymLink())
        return fail(verification(u"manca la cartella Norvane"_qs));

    const QString model = tree + u'/' + modelPath.toString();
    // The model has to be in place before verify, which expects the listed file at its listed
    // size. Its folder is created here in case the package brought none.
    if (request.installedModel) {
        QDir().mkpath(QFileInfo(model).absolutePath());
        if (!placeModel(*request.installedModel, model)) {
            if (freeSpace(request.stageParent) < QFileInfo(*request.installedModel).size())
                return fail({Failure::Kind::noSpace, u"spazio esaurito copiando il modello"_qs, 0});
            return fail(verification(u"modello non copiato"_qs));
        }
    } else if (request.modelSha256 && !request.modelSha256->isEmpty() && !listed.contains(modelPath.toString())) {
        const std::optional<QString> digest = UpdateTrust::sha256(model);
        if (!digest || !UpdateTrust::sameDigest(*digest, *request.modelSha256))
            return fail(verification(u"modello diverso da quello firmato"_qs));
    }
    // Comes before the trial run, so that no program from the stage starts until the whole tree
    // matches the list.
    if (std::optional<Failure> problem = verify(tree, request, listed, extracted))
        return fail(std::move(*problem));

    QProcess probe;
    probe.setProgram(tree + u"/bin/norvane"_qs);
    probe.setArguments({u"--version"_qs});
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start();
    // Starting and finishing each get the full timeout, so the trial can take up to twice that. A
    // program that never starts ends here as well.
    const bool finished = probe.waitForStarted(static_cast<int>(request.probeTimeout.count()))
        && probe.waitForFinished(static_cast<int>(request.probeTimeout.count()));
    if (!finished) {
        probe.kill();
        probe.waitForFinished(1000);
        return fail(verification(u"la nuova versione non risponde"_qs));
    }
    // Trimming drops the line end, so the output must be exactly "Norvane " and the expected
    // version, for instance "Norvane 1.2.3".
    const QString printed = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0
        || printed != u"Norvane "_qs + request.expectedVersion)
        return fail(verification(u"la nuova versione non è quella annunciata"_qs));
    // The lock moves into the result: the stage counts as held for as long as the caller keeps it,
    // and as abandoned once the last holder lets go.
    return Staged{tree, std::move(lock)};
}
