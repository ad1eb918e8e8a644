#pragma once

#include <QString>

#include <chrono>
#include <memory>

// The installation's side of an update: the one-step swap of the installation folder, the
// stage's ownership, and the repair at start of what an interrupted update left behind.
namespace UpdateInstall {

// The stage's name beside the installation: ".norvane-stage-<UUID>".
inline constexpr QStringView stagePrefix = u".norvane-stage-";

// Whether the filesystem of `folder` exchanges two folders in one step (tried on a pair of
// empty folders made there and removed again). Without it no swap can be atomic.
[[nodiscard]] bool exchangeSupported(const QString &folder);

// A shared lock on the stage's ".lock": held by the updater that staged it and, once the
// application has quit, by the install script. A stage nobody holds is a leftover.
class StageLock
{
public:
    [[nodiscard]] static std::shared_ptr<StageLock> take(const QString &stageDir);
    ~StageLock();
    StageLock(const StageLock &) = delete;
    StageLock &operator=(const StageLock &) = delete;

private:
    explicit StageLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};
[[nodiscard]] bool stageAbandoned(const QString &stageDir);

// Run at start. When this installation runs from a leftover (a "<name>.old-<pid>" backup, or a
// stage's "Norvane") while its own folder is missing, it moves back there; then stages nobody
// holds, probes and backups of finished scripts beside it go. The installation's path after.
[[nodiscard]] QString repair(const QString &installation);

// Run at start: in the downloads folder only resumable downloads ("<sha256>.part") younger than
// `maxAge` stay; anything else there belongs to no update that can go on.
void cleanDownloads(const QString &work, std::chrono::hours maxAge = std::chrono::hours(24 * 7));

} // namespace UpdateInstall
