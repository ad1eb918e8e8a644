#pragma once

#include <QTemporaryDir>

#include <functional>

// One private folder for a benchmark run: generated libraries live there, and HOME, the
// XDG folders and the defaults point into it, so no run touches the user's own files.
namespace BenchWorkspace {

QTemporaryDir &folder();

// Sets up the folder and the environment, runs `setUp` (locales and the like), then the
// benchmarks named on the command line.
int run(int argc, char **argv, const std::function<void()> &setUp = {});

// The floor a library reload is measured against: list the root and read every "meta.json".
// Returns the bytes read, so the work cannot be optimised away.
qint64 listAndReadMeta(const QString &root);

} // namespace BenchWorkspace
