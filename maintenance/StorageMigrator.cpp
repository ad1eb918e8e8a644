/*
 * Copies the notes from a custom folder into the default Recordings folder, then has Storage adopt
 * that folder. plan() describes the move and run() carries it out as a coroutine: checks, the wait
 * for files not yet downloaded, parking of leftovers, copy, comparison and adoption. The long
 * walks and the copy run on worker threads, which report progress through queued phase changes. A
 * journal beside the destination is written before anything moves and updated at each stage, so
 * recoverInterrupted() can undo a killed run or finish a verified one.
 */
#include "maintenance/StorageMigrator.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Skipped by both contents() and measure(): a folder holding nothing else counts as empty, and the
// file never makes a copy differ from its original.
const QString kDsStore = QStringLiteral(".DS_Store");
const QString kParking = QStringLiteral("prima-della-migrazione");

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out + u'"';
}

// Uses lstat, so a link to a folder is not a directory here, and neither is a path that can't be
// read. Links are therefore never counted as notes or recordings.
bool isDirectory(const QString &path)
{
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One entry of `folder`, never followed through a link; a name of more than one component is
// none of a run's.
void removeEntry(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"."_qs || name == u".."_qs)
        return;
    (void)FileIO::removeTreeUnder(folder, name);
}

// The first "prima-della-migrazione" beside the destination that does not exist yet. An earlier
// parking stays: a successful move keeps it, and it may hold the only copy of what was in the
// default root then.
QString freeParking(const QString &destination)
{
    // The names run without a number, then 2, 3 and so on: with the plain one and " 2" present,
    // the result ends in " 3". Nothing is created here, so run() can put the name in the journal
    // first. notOwnRun() matches this same naming, and the two must change together.
    const QString base = QFileInfo(destination).absolutePath() + u'/' + kParking;
    QString park = base;
    for (int n = 2; FileIO::exists(park); ++n)
        park = base + u' ' + QString::number(n);
    return park;
}

// A path with its links resolved, also where its last components do not exist yet.
QString resolvedPath(const QString &path)
{
    // Climbs to the nearest existing folder, resolves that, then appends the missing parts in
    // order. With /link pointing to /data and no x inside it, /link/x/y gives /data/x/y.
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    while (!FileIO::exists(existing) && existing != u"/"_qs && !existing.isEmpty()) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString out = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not resolve; the unresolved path then stands
    // in, so the result is not reduced to the missing parts alone.
    if (out.isEmpty())
        out = existing;
    for (const QString &part : missing)
        out += u'/' + part;
    return QDir::cleanPath(out);
}

// The path itself when it exists, else its nearest existing folder.
QString existingAncestor(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    // The test for "/" ends the climb, since the parent of the root is the root itself.
    while (!FileIO::exists(existing) && existing != u"/"_qs && !existing.isEmpty())
        existing = QFileInfo(existing).absolutePath();
    return existing;
}

bool within(const QString &path, const QString &folder)
{
    // The added slash keeps siblings apart: /a/bc is not within /a/b. The root already ends in
    // one, and "//" would match no ordinary path.
    return path == folder || path.startsWith(folder == u"/"_qs ? folder : folder + u'/');
}

// The run's record beside the destination: enough to undo or finish it after a kill.
struct Journal {
    // Compared with the current custom folder before recover() adopts a finished copy.
    QString source;
    QString destination;
    // Recorded before the folder is made, so after an early kill it can name a folder that does
    // not exist.
    std::optional<QString> parked;
    QStringList made; // entries the run may have made in the destination: the only ones to remove
    // recover() finishes a "verified" run and rolls back one in any other state.
    QString state; // "parking", "copying", "verified"
    // Tells recover() whether the journal belongs to this very process, whose run must not be
    // rolled back under it.
    qint64 pid = 0;
    // Kept for the message after a recovery at start, when there is no Plan to take the count
    // from.
    int notes = 0;
};

QString journalPath(const QString &folder)
{
    return folder + u'/' + StorageMigrator::journalName.toString();
}

std::expected<void, QString> writeJournal(const QString &folder, const Journal &journal)
{
    QJsonObject object{{u"source"_qs, journal.source},
        {u"destination"_qs, journal.destination},
        {u"made"_qs, QJsonArray::fromStringList(journal.made)},
        {u"state"_qs, journal.state},
        {u"pid"_qs, journal.pid},
        {u"notes"_qs, journal.notes}};
    // The key is left out when nothing was parked, and readJournal() takes its absence as no
    // parking.
    if (journal.parked)
        object.insert(u"parked"_qs, *journal.parked);
    return FileIO::writeData(journalPath(folder), QJsonDocument(object).toJson(QJsonDocument::Indented));
}

std::optional<Journal> readJournal(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(journalPath(folder), FileIO::jsonLimit);
    if (!read.ok())
        return std::nullopt;
    // Text that is not valid JSON yields an empty object here, so its destination is empty and the
    // check at the end turns it down.
    const QJsonObject object = QJsonDocument::fromJson(read.data).object();
    Journal journal;
    journal.source = object.value(u"source"_qs).toString();
    journal.destination = object.value(u"destination"_qs).toString();
    if (object.value(u"parked"_qs).isString())
        journal.parked = object.value(u"parked"_qs).toString();
    for (const QJsonValue &name : object.value(u"made"_qs).toArray())
        journal.made.append(name.toString());
    journal.state = object.value(u"state"_qs).toString();
    journal.pid = object.value(u"pid"_qs).toInteger();
    journal.notes = object.value(u"notes"_qs).toInt();
    // A relative destination would depend on the working directory of the process that reads it,
    // so it counts as unreadable too.
    if (journal.destination.isEmpty() || !QDir::isAbsolutePath(journal.destination))
        return std::nullopt;
    return journal;
}

void removeJournal(const QString &folder)
{
    (void)FileIO::removeFile(journalPath(folder));
}

// Gives the copy the original's access and modification times (to the nanosecond), so that
// what reads a meeting's age from its folder's time sees the same age in the copy.
void keepTimes(const struct stat &original, const QString &to)
{
    // utimensat expects access time first, then modification time. The no-follow flag sets the
    // times of a link itself rather than its target's. A failure is ignored: the copied contents
    // do not depend on it.
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    (void)::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Copies a file or a whole folder; links are copied as links, never followed. Files and folders
// keep their times, a folder's set once its contents are in.
std::optional<QString> copyItem(const QString &from, const QString &to)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(from).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // exists() follows links and is false for one whose target is gone, so the second test is
    // needed to notice a dangling link in the way. An existing entry is an error, never
    // overwritten or merged.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QCoreApplication::translate("StorageMigrator", "«%1» esiste già").arg(QFileInfo(to).fileName());
    // lstat describes the link itself, so a link to a folder is handled here and does not reach
    // the recursion below.
    if (S_ISLNK(info.st_mode)) {
        if (!QFile::link(QFileInfo(from).symLinkTarget(), to))
            return QCoreApplication::translate("StorageMigrator", "collegamento «%1» non copiato")
                .arg(QFileInfo(from).fileName());
        keepTimes(info, to);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        if (!QDir().mkdir(to))
            return QCoreApplication::translate("StorageMigrator", "cartella «%1» non creata")
                .arg(QFileInfo(to).fileName());
        const QStringList names
            = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The first error ends the whole copy and leaves a partial folder behind; removing it is
        // left to the rollback, which knows the top-level entry it belongs to.
        for (const QString &name : names) {
            if (std::optional<QString> error = copyItem(from + u'/' + name, to + u'/' + name))
                return error;
        }
        // Each entry created inside a folder changes its modification time, so setting the times
        // any earlier would be undone by the copying.
        keepTimes(info, to);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt; // sockets, pipes: nothing a note needs
    QFile source(from);
    if (!source.copy(to))
        return source.errorString();
    keepTimes(info, to);
    return std::nullopt;
}

// What a copying run leaves behind: its error, if any, and the entries it made in the
// destination, the only ones a rollback may remove.
struct CopyOutcome {
    std::optional<QString> error;
    QStringList made;
};

} // namespace

QString StorageMigrator::Phase::text() const
{
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::verifying:
        return QStringLiteral("verifying");
    case Kind::downloading:
        return QStringLiteral("downloading(done: %1, total: %2)").arg(done).arg(total);
    case Kind::copying:
        return QStringLiteral("copying(done: %1, total: %2)").arg(done).arg(total);
    case Kind::done:
        return QStringLiteral("done(notes: %1)").arg(notes);
    case Kind::failed:
        return QStringLiteral("failed(") + quoted(message) + u')';
    }
    return {};
}

StorageMigrator::StorageMigrator(QObject *parent)
    : StorageMigrator(Options{}, parent)
{
}

StorageMigrator::StorageMigrator(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

StorageMigrator &StorageMigrator::shared()
{
    // Built on first use and tied to the thread that makes that first call, which is where
    // publishLater() has its changes run.
    static StorageMigrator migrator;
    return migrator;
}

void StorageMigrator::setPhase(const Phase &phase)
{
    // An equal phase emits nothing, so phaseChanged means the phase really differs.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void StorageMigrator::publishLater(const Phase &phase)
{
    // Called from the worker threads: the queued call moves the change to this object's own
    // thread, so m_phase is not written from a worker. The phase is captured by value because the
    // caller's is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, phase] { setPhase(phase); },
        Qt::QueuedConnection);
}

QStringList StorageMigrator::contents(const QString &folder)
{
    // Hidden and system entries are included, since a copy that skipped them would be incomplete.
    // A folder that does not exist gives an empty list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(kDsStore);
    // Plain code-unit order, not the locale's.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(folder + u'/' + name);
    return paths;
}

StorageMigrator::Measure StorageMigrator::measure(const QString &path)
{
    Measure result;
    for (const QString &entry : contents(path)) {
        // A note is a real top-level folder whose name has no leading underscore; loose files,
        // links and folders starting with "_" are left out of the count.
        if (isDirectory(entry) && !QFileInfo(entry).fileName().startsWith(u'_'))
            ++result.notes;
    }
    QDirIterator it(path,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName() == kDsStore)
            continue;
        // A folder takes room too, counted as one 4096-byte block. It adds to space only, not to
        // files or bytes.
        if (info.isDir() && !info.isSymLink()) {
            result.space += 4096;
            continue;
        }
        if (info.isSymLink() || !info.isFile())
            continue;
        ++result.files;
        result.bytes += info.size();
        // Rounds up to whole 4096-byte blocks, since small files take more room than their size: 1
        // byte counts as 4096, 4096 stays 4096, 4097 becomes 8192, and an empty file adds nothing.
        result.space += (info.size() + 4095) / 4096 * 4096;
    }
    return result;
}

QStringList StorageMigrator::realRecordings(const QString &folder)
{
    QStringList found;
    for (const QString &entry : contents(folder)) {
        if (!isDirectory(entry))
            continue;
        // An ordinary folder counts even when empty, while one starting with "_" counts only if it
        // holds something. What this list leaves out, such as loose files, is what run() may park.
        if (!QFileInfo(entry).fileName().startsWith(u'_') || !contents(entry).isEmpty())
            found.append(entry);
    }
    return found;
}

QStringList StorageMigrator::evicted(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        // A placeholder is the real name with a leading dot and ".icloud" after it, eight
        // characters in all. ".a.txt.icloud" has 13, so mid(1, 5) gives "a.txt", the path to wait
        // for. Requiring more than eight rules out an empty name.
        if (name.size() > 8 && name.startsWith(u'.') && name.endsWith(QLatin1String(".icloud")))
            found.append(it.fileInfo().path() + u'/' + name.mid(1, name.size() - 8));
    }
    return found;
}

bool StorageMigrator::download(const QString &path) const
{
    // This platform has no call that asks a sync service for a file: wait for it to arrive.
    QElapsedTimer started;
    started.start();
    const qint64 timeout = m_options.downloadTimeout.count();
    // A timeout of zero or less fails at once, before the file is looked for.
    if (started.elapsed() >= timeout)
        return false;
    // Looks, sleeps, then checks the time. With a poll of 500 ms and a timeout of 1200 ms, it
    // looks at about 0, 500 and 1000 ms and gives up at 1500. The sleep blocks its thread, so
    // run() calls this from a worker.
    for (;;) {
        if (QFileInfo::exists(path))
            return true;
        QThread::msleep(static_cast<unsigned long>(m_options.downloadPoll.count()));
        if (started.elapsed() >= timeout)
            return false;
    }
}

namespace {

void parkInto(const QStringList &items, const QString &park)
{
    QDir().mkpath(park);
    // A rename that fails leaves the entry where it was. run() looks at the destination again
    // afterwards and does not list such an entry as its own.
    for (const QString &item : items)
        (void)QFile::rename(item, park + u'/' + QFileInfo(item).fileName());
}

} // namespace

std::optional<QString> StorageMigrator::parkLeftovers(const QString &destination)
{
    const QStringList items = contents(destination);
    if (items.isEmpty())
        return std::nullopt;
    // Finds the name and moves in one go. run() takes the same two steps apart, because the
    // journal has to name the parking before anything moves into it.
    const QString park = freeParking(destination);
    parkInto(items, park);
    return park;
}

void StorageMigrator::rollback(
    const QString &destination, const QStringList &made, const std::optional<QString> &parked)
{
    // The run's entries go first: a parked item may have the same name as a copied one, and its
    // place must be free before it can return.
    for (const QString &name : made)
        removeEntry(destination, name);
    // The journal names the parking before it is made, so a kill in between leaves no folder here
    // and nothing to bring back. A link in its place is not followed either.
    if (!parked || !FileIO::isRealFolder(*parked))
        return;
    for (const QString &item : contents(*parked)) {
        const QString back = destination + u'/' + QFileInfo(item).fileName();
        // An item whose name is taken stays in the parking instead of replacing what is there.
        if (!FileIO::exists(back))
            (void)QFile::rename(item, back);
    }
    // Only an emptied parking goes; one that still holds something keeps it.
    if (contents(*parked).isEmpty())
        (void)QDir().rmdir(*parked);
}

std::optional<QString> StorageMigrator::destinationProblem(
    const QString &source, const QString &destination, qint64 space)
{
    const QString shown = QDir::cleanPath(destination);
    struct stat info {
    };
    // A missing destination is no problem, since run() creates it. lstat is needed to see a link
    // as a link; stat would report the folder behind it.
    const bool present = ::lstat(QFile::encodeName(shown).constData(), &info) == 0;
    if (present && S_ISLNK(info.st_mode)) {
        return tr("La cartella di Norvane «%1» è un collegamento: Norvane non copia le note attraverso un "
                  "collegamento. Mettici una cartella vera e riprova: non è stato cambiato niente.")
            .arg(shown);
    }
    if (present && !S_ISDIR(info.st_mode)) {
        return tr("Al posto della cartella di Norvane «%1» c'è un file: spostalo o rinominalo e riprova. Non è "
                  "stato cambiato niente.")
            .arg(shown);
    }
    // Links are resolved on both sides before comparing, so a source that reaches the destination
    // through a link is still caught. The same folder on both sides counts as within and is
    // refused too.
    const QString from = resolvedPath(source);
    const QString to = resolvedPath(shown);
    if (within(to, from)) {
        return tr("La cartella di Norvane «%1» sta dentro la cartella da copiare «%2»: la copia finirebbe dentro "
                  "sé stessa. Sposta le note in una cartella che non contenga quella di Norvane e riprova: non è "
                  "stato cambiato niente.")
            .arg(shown, QDir::cleanPath(source));
    }
    if (within(from, to)) {
        return tr("La cartella da copiare «%1» sta già dentro la cartella di Norvane «%2»: Norvane non la copia su "
                  "sé stessa. Non è stato cambiato niente.")
            .arg(QDir::cleanPath(source), shown);
    }
    // The destination may not exist yet, so write access and free space are asked of the nearest
    // folder that does.
    const QString probe = existingAncestor(shown);
    struct statvfs disk {
    };
    const bool known = ::statvfs(QFile::encodeName(probe).constData(), &disk) == 0;
    if (::access(QFile::encodeName(probe).constData(), W_OK) != 0 || (known && (disk.f_flag & ST_RDONLY))) {
        return tr("La cartella di Norvane «%1» è di sola lettura: Norvane non può copiarci le note. Rendila "
                  "scrivibile e riprova: non è stato cambiato niente.")
            .arg(shown);
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4,096,000. If the disk can't be queried the value is -1 and the space check is
    // skipped rather than failed.
    const qint64 free = known ? static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) : -1;
    if (free >= 0 && free < space) {
        return tr("Sul disco della cartella di Norvane restano %1 liberi, ma le note ne occupano %2: libera spazio e "
                  "riprova. Non è stato cambiato niente.")
            .arg(QLocale().formattedDataSize(free, 1, QLocale::DataSizeSIFormat),
                QLocale().formattedDataSize(space, 1, QLocale::DataSizeSIFormat));
    }
    return std::nullopt;
}

namespace {

// Whether a journal names only what a run of this computer can have made: the default root
// (a real folder, or none yet) with the journal beside it, and a parking place of the run's own
// naming beside that. The journal is read at start like any outside file: one naming another
// folder would have the start delete or move files there. None when it does; else why not.
std::optional<QString> notOwnRun(const QString &folder, const Journal &journal)
{
    // The only destination accepted is rebuilt from Storage, not taken from the journal, and the
    // journal itself must lie in that folder's parent.
    const QString defaultRoot = QDir::cleanPath(Storage::appSupportDirectory() + QStringLiteral("/Recordings"));
    const QString destination = QDir::cleanPath(journal.destination);
    const QString beside = QFileInfo(defaultRoot).absolutePath();
    if (destination != defaultRoot || QDir::cleanPath(folder) != beside)
        return QStringLiteral("destinazione «%1» non è la cartella delle note di Norvane").arg(journal.destination);
    if (FileIO::exists(destination) && !FileIO::isRealFolder(destination))
        return QStringLiteral("destinazione «%1» non è una cartella vera").arg(destination);
    if (journal.parked) {
        // Accepts the plain name or a number from 2 to 999999, as freeParking() writes it: " 12"
        // passes, " 1" and " 02" do not. The whole name has to match.
        static const QRegularExpression parking(
            QRegularExpression::anchoredPattern(kParking + QStringLiteral("( [2-9]| [1-9][0-9]{1,5})?")));
        const QString parked = QDir::cleanPath(*journal.parked);
        if (QFileInfo(parked).absolutePath() != beside || !parking.match(QFileInfo(parked).fileName()).hasMatch())
            return QStringLiteral("cartella di parcheggio «%1» non è una di Norvane").arg(*journal.parked);
    }
    return std::nullopt;
}

StorageMigrator::Recovery recover(const QString &folder)
{
    const std::optional<Journal> journal = readJournal(folder);
    if (!journal) {
        if (FileIO::exists(journalPath(folder)))
            removeJournal(folder); // unreadable: nothing it names can be trusted
        return StorageMigrator::Recovery::none;
    }
    if (journal->pid == QCoreApplication::applicationPid())
        return StorageMigrator::Recovery::none; // this process's own run, still under way
    if (const std::optional<QString> why = notOwnRun(folder, *journal)) {
        // Set aside, not acted on: nothing it names is touched, and the next start reads it no more.
        Log::line(Log::Area::migrazione,
            QStringLiteral("diario della migrazione rifiutato, nessun file toccato: %1").arg(*why));
        if (!FileIO::setAside(journalPath(folder)))
            removeJournal(folder);
        return StorageMigrator::Recovery::refused;
    }
    // Adoption goes ahead only if the custom folder is still the one that was copied. If another
    // was chosen since, that choice stands and just the journal goes.
    if (journal->state == u"verified"_qs) {
        // The copy was complete and proved: what was left is the adoption.
        if (Storage::customFolder() == journal->source)
            Storage::adoptDefaultFolder(journal->source);
        removeJournal(folder);
        return StorageMigrator::Recovery::finished;
    }
    // Reached for a kill during parking or copying. The journal goes last, so a kill during this
    // rollback leaves it for the next start to try again.
    StorageMigrator::rollback(journal->destination, journal->made, journal->parked);
    removeJournal(folder);
    return StorageMigrator::Recovery::rolledBack;
}

} // namespace

StorageMigrator::Recovery StorageMigrator::recoverInterrupted(const QString &folder)
{
    // Read before recover(), which removes the journal and with it the note count shown below.
    const std::optional<Journal> journal = readJournal(folder);
    const Recovery recovery = recover(folder);
    StorageMigrator &shown = shared();
    // Only a rolled back or finished run changes the phase; with nothing to recover, or a refused
    // journal, the shown state stays as it is.
    if (recovery == Recovery::rolledBack) {
        shown.setPhase({.kind = Phase::Kind::failed,
            .message = tr("La copia delle note si era interrotta quando Norvane si è chiuso: è stata annullata e le "
                          "note sono rimaste dov'erano. Puoi riprovare.")});
    } else if (recovery == Recovery::finished) {
        shown.setPhase({.kind = Phase::Kind::done, .notes = journal ? journal->notes : 0});
    }
    return recovery;
}

StorageMigrator::Recovery StorageMigrator::recoverInterrupted()
{
    return recoverInterrupted(Storage::appSupportDirectory());
}

std::optional<StorageMigrator::Plan> StorageMigrator::plan()
{
    // There is a plan only when Storage reports both a cloud service and a custom folder;
    // otherwise there is nothing to offer.
    const std::optional<QString> service = Storage::cloudFolderService();
    if (!service)
        return std::nullopt;
    const std::optional<QString> source = Storage::customFolder();
    if (!source)
        return std::nullopt;
    const Measure measured = measure(*source);
    return Plan{.source = *source,
        .destination = Storage::appSupportDirectory() + QStringLiteral("/Recordings"),
        .service = *service,
        .notes = measured.notes,
        .bytes = measured.bytes};
}

QCoro::Task<> StorageMigrator::run(Plan plan, MeetingStore &store)
{
    // A second run while one is under way would copy into a folder the first is filling.
    if (m_running)
        co_return;
    m_running = true;
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{m_running};
    const QPointer<StorageMigrator> self(this);
    const QString destination = QDir::cleanPath(plan.destination);
    const QString journalFolder = QFileInfo(destination).absolutePath();

    // What an earlier run left when its process was killed is its own, not the user's data.
    if (recover(journalFolder) == Recovery::finished) {
        // The notes may now live in the default folder, so the store has to read them again. There
        // is nothing left to copy.
        store.reload();
        setPhase({.kind = Phase::Kind::done, .notes = plan.notes});
        co_return;
    }
    const auto fail = [this](const QString &message) { setPhase({.kind = Phase::Kind::failed, .message = message}); };
    // A need of 0 bytes leaves out the space check, as no free amount is below it. The cheap
    // refusals thus come before the long walk, and the check is repeated once the size is known.
    if (const std::optional<QString> problem = destinationProblem(plan.source, destination, 0)) {
        fail(*problem);
        co_return;
    }
    // Refused before anything is parked: parking is for loose leftovers, never for an archive of
    // notes.
    if (const qsizetype held = realRecordings(destination).size(); held > 0) {
        fail(tr("La cartella locale contiene già %1 registrazioni. Norvane non mescola due archivi da solo: non è "
                "stato cambiato niente.")
                 .arg(held));
        co_return;
    }
    // A cancelled run leaves the flag up; without this the next one would stop at its first check.
    m_cancelled = false;

    struct Found {
        QStringList evicted;
        qint64 space = 0;
    };
    // Walks the whole source twice, which can take long on a large archive, so it runs on a worker
    // thread.
    QFuture<Found> searching = QtConcurrent::run([source = plan.source] {
        return Found{evicted(source), measure(source).space};
    });
    Found found = co_await searching;
    if (!self)
        co_return;
    const QStringList &missing = found.evicted;
    if (!missing.isEmpty()) {
        const int total = static_cast<int>(missing.size());
        setPhase({.kind = Phase::Kind::downloading, .done = 0, .total = total});
        // The result is the name of the first file that did not arrive in time. None means either
        // that all arrived or that the run was cancelled, so the cancel flag has to be checked
        // before the name.
        QFuture<std::optional<QString>> fetching
            = QtConcurrent::run([this, missing, total]() -> std::optional<QString> {
                  for (int i = 0; i < total; ++i) {
                      if (m_cancelled)
                          return std::nullopt;
                      if (!download(missing.at(i)))
                          return QFileInfo(missing.at(i)).fileName();
                      publishLater({.kind = Phase::Kind::downloading, .done = i + 1, .total = total});
                  }
                  return std::nullopt;
              });
        const std::optional<QString> late = co_await fetching;
        if (!self)
            co_return;
        if (m_cancelled) {
            setPhase(Phase::idle());
            co_return;
        }
        if (late) {
            fail(tr("«%1» non è ancora sceso da %2. Aspetta che il download finisca (l'icona a nuvoletta deve "
                    "sparire dal gestore dei file) e riprova: non è stato spostato niente.")
                     .arg(*late, plan.service));
            co_return;
        }
        // The fetched files take room too.
        QFuture<qint64> remeasuring = QtConcurrent::run([source = plan.source] { return measure(source).space; });
        found.space = co_await remeasuring;
        if (!self)
            co_return;
    }
    // Checked again with the real size, and because the wait for downloads may have been long
    // enough for the destination to change.
    if (const std::optional<QString> problem = destinationProblem(plan.source, destination, found.space)) {
        fail(*problem);
        co_return;
    }

    // The journal comes first, so a kill at any later point is undone or finished at the next start.
    Journal journal{.source = plan.source,
        .destination = destination,
        .parked = std::nullopt,
        .made = {},
        .state = u"parking"_qs,
        .pid = QCoreApplication::applicationPid(),
        .notes = plan.notes};
    // No ordinary note folder can be here after the earlier refusal, so these are loose files,
    // links or empty folders starting with "_".
    const QStringList leftovers = contents(destination);
    if (!leftovers.isEmpty())
        journal.parked = freeParking(destination);
    // First of three writes. It names the parking but no copied entries, so a kill during the
    // parking brings the leftovers back and removes nothing.
    if (const auto written = writeJournal(journalFolder, journal); !written) {
        fail(tr("Copia non riuscita: %1. Non è stato cambiato niente: le note sono rimaste dov'erano.")
                 .arg(written.error()));
        co_return;
    }
    const std::optional<QString> parked = journal.parked;
    if (parked)
        parkInto(leftovers, *parked);
    const QStringList items = contents(plan.source);
    // Lists every entry the copy may create before the first one is made, so a kill halfway
    // through an entry still leaves its name on record.
    for (const QString &item : items) {
        const QString name = QFileInfo(item).fileName();
        // An entry already there (one that could not be parked) is not this run's to remove.
        if (!FileIO::exists(destination + u'/' + name))
            journal.made.append(name);
    }
    journal.state = u"copying"_qs;
    // Takes the list of entries from the caller, because what the copy really reached can be
    // shorter than what the journal allows for. The journal goes only after the rollback.
    const auto undo = [&](const QStringList &made) {
        rollback(destination, made, parked);
        removeJournal(journalFolder);
    };
    if (const auto written = writeJournal(journalFolder, journal); !written) {
        // Nothing has been copied yet, so the list is empty and only the parking is undone.
        undo({});
        fail(tr("Copia non riuscita: %1. Non è stato cambiato niente: le note sono rimaste dov'erano.")
                 .arg(written.error()));
        co_return;
    }
    const int total = static_cast<int>(items.size());
    setPhase({.kind = Phase::Kind::copying, .done = 0, .total = total});
    // Copied out here so that the worker has its own; the hook is called on the worker thread,
    // after each top-level entry.
    const std::function<void(int)> afterCopy = m_options.afterCopy;
    QFuture<CopyOutcome> copying = QtConcurrent::run([this, items, total, destination, afterCopy]() -> CopyOutcome {
        CopyOutcome outcome;
        QDir().mkpath(destination);
        for (int i = 0; i < total; ++i) {
            // Looked at between top-level entries only, so a cancel lets the entry under way
            // finish. The list made so far goes back for the rollback.
            if (m_cancelled)
                return outcome;
            const QString name = QFileInfo(items.at(i)).fileName();
            const QString target = destination + u'/' + name;
            // Recorded before the copy begins, so an entry that fails halfway is removed too. One
            // already present is not recorded, and copyItem() then fails on it, leaving it as it
            // was.
            if (!FileIO::exists(target))
                outcome.made.append(name);
            if ((outcome.error = copyItem(items.at(i), target)))
                return outcome;
            publishLater({.kind = Phase::Kind::copying, .done = i + 1, .total = total});
            if (afterCopy)
                afterCopy(i + 1);
        }
        return outcome;
    });
    const CopyOutcome copied = co_await copying;
    const std::optional<QString> &copyError = copied.error;
    if (!self)
        co_return;
    // Checked before the error and also when the copy is complete: a cancel that came during the
    // last entry still undoes everything. Past this point the flag is not read again.
    if (m_cancelled) {
        undo(copied.made);
        setPhase(Phase::idle());
        co_return;
    }
    if (copyError) {
        undo(copied.made);
        fail(
            tr("Copia non riuscita: %1. Non è stato cambiato niente: le note sono rimaste dov'erano.").arg(*copyError));
        co_return;
    }

    setPhase({.kind = Phase::Kind::verifying});
    QFuture<std::optional<QString>> verifying = QtConcurrent::run([items, destination]() -> std::optional<QString> {
        for (const QString &item : items) {
            const QString name = QFileInfo(item).fileName();
            const Measure a = measure(item);
            const Measure b = measure(destination + u'/' + name);
            // Compares file count and total bytes per entry: 3 files of 900 bytes against 3 of 850
            // is a mismatch and undoes the run. The space estimate plays no part.
            if (a.files != b.files || a.bytes != b.bytes)
                return QStringLiteral("%1 (%2 file/%3 byte → %4/%5)")
                    .arg(name)
                    .arg(a.files)
                    .arg(a.bytes)
                    .arg(b.files)
                    .arg(b.bytes);
        }
        return std::nullopt;
    });
    const std::optional<QString> mismatch = co_await verifying;
    if (!self)
        co_return;
    if (mismatch) {
        undo(copied.made);
        fail(tr("La copia non corrisponde all'originale: %1. Non è stato cambiato niente: le note sono rimaste "
                "dov'erano.")
                 .arg(*mismatch));
        co_return;
    }

    journal.state = u"verified"_qs;
    (void)writeJournal(journalFolder, journal); // unwritten, a kill now undoes a good copy: nothing lost
    // Runs between the verified journal and the adoption, the one moment at which a kill is
    // finished rather than undone.
    if (m_options.beforeAdopt)
        m_options.beforeAdopt();
    // The journal must outlive the adoption: removed first, a kill in between would leave a
    // complete copy that nothing adopts. The store reloads last, once Storage has been switched.
    // No step of the run itself deletes anything from the source folder.
    Storage::adoptDefaultFolder(plan.source);
    removeJournal(journalFolder);
    store.reload();
    setPhase({.kind = Phase::Kind::done, .notes = plan.notes});
}
