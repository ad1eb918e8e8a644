#pragma once

#include "maintenance/UpdateInfo.h"
#include "maintenance/UpdateInstall.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

// Verifies a downloaded package and unpacks it into a staging folder beside the installation.
// Blocking: the updater runs it off the main thread.
namespace UpdateStaging {

// The speech model inside an installation folder.
inline constexpr QStringView modelPath = u"share/norvane/ggml-large-v3-turbo-q5_0.bin";

struct Request {
    QString archive; // the downloaded .tar.xz
    QString expectedSha256; // the signed digest of the archive
    QList<UpdateInfo::File> files; // the signed list of the members below "Norvane/"
    QString stageParent; // the installation's parent folder: the stage lands on its filesystem
    // A patch leaves the model out: the installed one enters the stage. A full package carries
    // its own, which must match `modelSha256` when the manifest gives one.
    std::optional<QString> installedModel;
    std::optional<QString> modelSha256;
    QString expectedVersion; // what the staged binary's "--version" must print
    std::chrono::milliseconds probeTimeout{10000};
    // Tests: runs once the space is found sufficient, before anything is unpacked (a disk that
    // fills meanwhile).
    std::function<void()> afterSpaceCheck;
};

struct Failure {
    enum class Kind {
        verification, // the package is not what the manifest vouches for, or could not be written
        digest, // the download is not the package signed: discarded
        noSpace, // the disk is full: another package would not fit either
    };
    Kind kind = Kind::verification;
    QString reason; // for the log
    qint64 needed = 0; // noSpace: what the stage needs, in bytes
};

struct Staged {
    QString tree; // the staged "Norvane" folder
    std::shared_ptr<UpdateInstall::StageLock> lock; // held while the stage is this updater's
};

// The staged folder, every member checked against the signed list; or why nothing was staged
// (the stage is gone then).
[[nodiscard]] std::expected<Staged, Failure> stage(const Request &request);

// Only the digest: the verified package stays for a manual installation.
[[nodiscard]] bool digestMatches(const QString &archive, const QString &expectedSha256);

// The model enters the stage by a copy-on-write clone, else a hard link, else a copy.
[[nodiscard]] bool placeModel(const QString &from, const QString &to);

// Whether an archive member's path names "Norvane/" or something below it, by plain components.
[[nodiscard]] bool memberPathAllowed(const QString &path);

// Members accepted so far, by their paths ("Norvane/bin"), with their types.
using Members = QHash<QString, UpdateInfo::File::Type>;
// Where a link at `memberPath` leads, followed component by component from the link's folder
// over `accepted`: none when the way climbs out of "Norvane/", passes through a link or a file,
// meets a name not accepted, or ends on the top folder itself.
[[nodiscard]] std::optional<QString> resolveLink(
    const QString &memberPath, const QString &target, const Members &accepted);

// The bytes this user may still write on the filesystem of `folder`.
[[nodiscard]] qint64 freeSpace(const QString &folder);

} // namespace UpdateStaging
