#include "maintenance/StorageMigrator.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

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

bool isDirectory(const QString &path)
{
    struct stat info {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeEntry(const QString &path)
{
    if (isDirectory(path))
        QDir(path).removeRecursively(); // removes links, never walks through them
    else
        QFile::remove(path);
}

// Gives the copy the original's access and modification times (to the nanosecond), so that
// what reads a meeting's age from its folder's time sees the same age in the copy.
void keepTimes(const struct stat &original, const QString &to)
{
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
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QCoreApplication::translate("StorageMigrator", "«%1» esiste già").arg(QFileInfo(to).fileName());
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
        for (const QString &name : names) {
            if (std::optional<QString> error = copyItem(from + u'/' + name, to + u'/' + name))
                return error;
        }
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
    static StorageMigrator migrator;
    return migrator;
}

void StorageMigrator::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void StorageMigrator::publishLater(const Phase &phase)
{
    QMetaObject::invokeMethod(
        this,
        [this, phase] { setPhase(phase); },
        Qt::QueuedConnection);
}

QStringList StorageMigrator::contents(const QString &folder)
{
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
        if (isDirectory(entry) && !QFileInfo(entry).fileName().startsWith(u'_'))
            ++result.notes;
    }
    QDirIterator it(path,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName() == kDsStore || info.isSymLink() || !info.isFile())
            continue;
        ++result.files;
        result.bytes += info.size();
    }
    return result;
}

QStringList StorageMigrator::realRecordings(const QString &folder)
{
    QStringList found;
    for (const QString &entry : contents(folder)) {
        if (!isDirectory(entry))
            continue;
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
    if (started.elapsed() >= timeout)
        return false;
    for (;;) {
        if (QFileInfo::exists(path))
            return true;
        QThread::msleep(static_cast<unsigned long>(m_options.downloadPoll.count()));
        if (started.elapsed() >= timeout)
            return false;
    }
}

std::optional<QString> StorageMigrator::parkLeftovers(const QString &destination)
{
    const QStringList items = contents(destination);
    if (items.isEmpty())
        return std::nullopt;
    // An earlier parking stays: a successful move keeps it, and it may hold the only copy of
    // what was in the default root then.
    const QString base = Storage::appSupportDirectory() + u'/' + kParking;
    QString park = base;
    for (int n = 2; FileIO::exists(park); ++n)
        park = base + u' ' + QString::number(n);
    QDir().mkpath(park);
    for (const QString &item : items)
        (void)QFile::rename(item, park + u'/' + QFileInfo(item).fileName());
    return park;
}

void StorageMigrator::rollback(
    const QString &destination, const QStringList &made, const std::optional<QString> &parked)
{
    for (const QString &name : made)
        removeEntry(destination + u'/' + name);
    if (!parked)
        return;
    for (const QString &item : contents(*parked))
        (void)QFile::rename(item, destination + u'/' + QFileInfo(item).fileName());
    removeEntry(*parked);
}

std::optional<StorageMigrator::Plan> StorageMigrator::plan()
{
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

    if (const qsizetype held = realRecordings(plan.destination).size(); held > 0) {
        setPhase({.kind = Phase::Kind::failed,
            .message = tr("La cartella locale contiene già %1 registrazioni. Norvane non mescola due archivi da "
                          "solo: non è stato cambiato niente.")
                           .arg(held)});
        co_return;
    }
    m_cancelled = false;

    QFuture<QStringList> searching = QtConcurrent::run(&StorageMigrator::evicted, plan.source);
    const QStringList missing = co_await searching;
    if (!self)
        co_return;
    if (!missing.isEmpty()) {
        const int total = static_cast<int>(missing.size());
        setPhase({.kind = Phase::Kind::downloading, .done = 0, .total = total});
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
            setPhase({.kind = Phase::Kind::failed,
                .message = tr("«%1» non è ancora sceso da %2. Aspetta che il download finisca (l'icona a nuvoletta "
                              "deve sparire dal gestore dei file) e riprova: non è stato spostato niente.")
                               .arg(*late, plan.service)});
            co_return;
        }
    }

    const std::optional<QString> parked = parkLeftovers(plan.destination);
    const QStringList items = contents(plan.source);
    const int total = static_cast<int>(items.size());
    setPhase({.kind = Phase::Kind::copying, .done = 0, .total = total});
    const QString destination = plan.destination;
    QFuture<CopyOutcome> copying = QtConcurrent::run([this, items, total, destination]() -> CopyOutcome {
        CopyOutcome outcome;
        QDir().mkpath(destination);
        for (int i = 0; i < total; ++i) {
            if (m_cancelled)
                return outcome;
            const QString name = QFileInfo(items.at(i)).fileName();
            const QString target = destination + u'/' + name;
            // An entry already there (one that could not be parked) is not this run's to remove.
            if (!FileIO::exists(target))
                outcome.made.append(name);
            if ((outcome.error = copyItem(items.at(i), target)))
                return outcome;
            publishLater({.kind = Phase::Kind::copying, .done = i + 1, .total = total});
        }
        return outcome;
    });
    const CopyOutcome copied = co_await copying;
    const std::optional<QString> &copyError = copied.error;
    if (!self)
        co_return;
    if (m_cancelled) {
        rollback(destination, copied.made, parked);
        setPhase(Phase::idle());
        co_return;
    }
    if (copyError) {
        rollback(destination, copied.made, parked);
        setPhase({.kind = Phase::Kind::failed,
            .message = tr("Copia non riuscita: %1. Non è stato cambiato niente: le note sono rimaste dov'erano.")
                           .arg(*copyError)});
        co_return;
    }

    setPhase({.kind = Phase::Kind::verifying});
    QFuture<std::optional<QString>> verifying = QtConcurrent::run([items, destination]() -> std::optional<QString> {
        for (const QString &item : items) {
            const QString name = QFileInfo(item).fileName();
            const Measure a = measure(item);
            const Measure b = measure(destination + u'/' + name);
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
        rollback(destination, copied.made, parked);
        setPhase({.kind = Phase::Kind::failed,
            .message = tr("La copia non corrisponde all'originale: %1. Non è stato cambiato niente: le note sono "
                          "rimaste dov'erano.")
                           .arg(*mismatch)});
        co_return;
    }

    Storage::adoptDefaultFolder(plan.source);
    store.reload();
    setPhase({.kind = Phase::Kind::done, .notes = plan.notes});
}
