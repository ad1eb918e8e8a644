/*
 * Keeps one JSON record of a project rename and can tell whether the process that wrote it still
 * runs. begin() stores both names with this process's identity, pending() reads them back, and
 * finish() removes the file. A process is known by its number, start time and boot id together,
 * because the number alone can be reused. pending() does not judge the owner; that takes a
 * separate call to isRunning().
 */
#include "Core/store/RenameJournal.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"

#include <QFile>
#include <QJsonObject>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// The kernel's start time of a process: the 22nd field of its stat line, counted after the
// command's closing parenthesis (the command may hold spaces and parentheses itself).
std::optional<qint64> startOf(qint64 pid)
{
    const FileIO::DataRead read = FileIO::readData(QStringLiteral("/proc/%1/stat").arg(pid), 4096);
    if (!read.ok())
        return std::nullopt;
    const qsizetype close = read.data.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skipping the parenthesis and the space after it puts field 3 at index 0, so index 19 is
    // field 22.
    const QList<QByteArray> fields = read.data.mid(close + 2).split(' ');
    // Fields from the third (the state) on: the start time is the 22nd, the 20th of these.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qint64 started = fields.at(19).toLongLong(&ok);
    return ok ? std::optional<qint64>(started) : std::nullopt;
}

// Empty when the id cannot be read; isRunning() then takes no owner as running.
QString bootID()
{
    const FileIO::DataRead read = FileIO::readData(QStringLiteral("/proc/sys/kernel/random/boot_id"), 256);
    return read.ok() ? QString::fromLatin1(read.data.trimmed()) : QString();
}

} // namespace

namespace RenameJournal {

QString path()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_renaming.json");
}

Owner self()
{
    // Read once and kept, as none of the three changes while the process runs. An unreadable start
    // time is stored as 0.
    static const Owner owner{::getpid(), startOf(::getpid()).value_or(0), bootID()};
    return owner;
}

// An owner whose start time cannot be read now counts as not running, because an empty optional
// equals no number.
bool isRunning(const Owner &owner)
{
    // kill() takes zero and negative numbers as process groups, so they are refused before it is
    // called. After a restart both process numbers and start ticks begin again, so an owner from
    // another boot cannot be compared.
    if (owner.pid <= 0 || owner.boot.isEmpty() || owner.boot != self().boot)
        return false;
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means that it does,
    // but belongs to another user.
    if (::kill(pid_t(owner.pid), 0) != 0 && errno != EPERM)
        return false;
    // Its number taken again by a later process is not the owner.
    return startOf(owner.pid) == owner.started;
}

// The owner in the entry is ignored: the journal names the process that calls this.
bool begin(const Entry &entry)
{
    const Owner owner = self();
    const QJsonObject object{{QStringLiteral("from"), entry.from},
        {QStringLiteral("to"), entry.to},
        {QStringLiteral("pid"), owner.pid},
        {QStringLiteral("started"), owner.started},
        {QStringLiteral("boot"), owner.boot}};
    const std::expected<void, QString> written = FileIO::writeData(path(), Json::write(object));
    if (!written)
        Log::line(Log::Area::norvane,
            QStringLiteral("diario della rinomina del progetto «%1» non scritto: %2").arg(entry.from, written.error()));
    return written.has_value();
}

std::optional<Entry> pending()
{
    const FileIO::DataRead read = FileIO::readData(path(), FileIO::jsonLimit);
    if (!read.ok())
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    const std::optional<QString> from = object ? Json::string(*object, QStringLiteral("from")) : std::nullopt;
    const std::optional<QString> to = object ? Json::string(*object, QStringLiteral("to")) : std::nullopt;
    // Without both names there is no rename to complete, so the journal reads as none.
    if (!from || !to || from->isEmpty() || to->isEmpty())
        return std::nullopt;
    Entry entry{*from, *to, std::nullopt};
    const std::optional<qint64> pid = Json::integer(*object, QStringLiteral("pid"));
    const std::optional<qint64> started = Json::integer(*object, QStringLiteral("started"));
    const std::optional<QString> boot = Json::string(*object, QStringLiteral("boot"));
    // The owner is set only when all three parts are readable. Otherwise the entry is still
    // returned, with its names and no owner.
    if (pid && started && boot)
        entry.owner = Owner{*pid, *started, *boot};
    return entry;
}

// Does nothing when there is no journal. The result of the removal is dropped, and a file that
// stays behind is still reported by pending().
void finish()
{
    const QString file = path();
    if (FileIO::exists(file) && FileIO::mayWrite(file))
        (void)QFile::remove(file);
}

} // namespace RenameJournal
