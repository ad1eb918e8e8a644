#pragma once

#include <QString>

#include <chrono>
#include <expected>
#include <optional>

// Verifies a downloaded package and unpacks it into a staging folder beside the installation.
// Blocking: the updater runs it off the main thread.
namespace UpdateStaging {

// The speech model inside an installation folder.
inline constexpr QStringView modelPath = u"share/norvane/ggml-large-v3-turbo-q5_0.bin";

struct Request {
    QString archive; // the downloaded .tar.xz
    QString expectedSha256; // the signed digest of the archive
    QString stageParent; // the installation's parent folder: the stage lands on its filesystem
    // A patch leaves the model out: the installed one enters the stage. A full package carries
    // its own, which must match `modelSha256` when the manifest gives one.
    std::optional<QString> installedModel;
    std::optional<QString> modelSha256;
    QString expectedVersion; // what the staged binary's "--version" must print
    std::chrono::milliseconds probeTimeout{10000};
};

// The staged "Norvane" folder, or the reason why nothing was staged (the stage is gone then).
[[nodiscard]] std::expected<QString, QString> stage(const Request &request);

// Only the digest: the verified package stays for a manual installation.
[[nodiscard]] bool digestMatches(const QString &archive, const QString &expectedSha256);

// The model enters the stage by a copy-on-write clone, else a hard link, else a copy.
[[nodiscard]] bool placeModel(const QString &from, const QString &to);

// Whether an archive member's path and link stay inside the top "Norvane/" folder.
[[nodiscard]] bool memberPathAllowed(const QString &path);
[[nodiscard]] bool linkTargetAllowed(const QString &memberPath, const QString &target);

} // namespace UpdateStaging
