#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <optional>

class QProcess;

// Standard output of a reader run as a child process, within a time and a size limit.
namespace ChildOutput {

// Starts `process` (set up by the caller: input, error, limits) and collects its output
// until it exits. None when it cannot start, outlives `timeout` (it is killed), prints more
// than `maxBytes`, crashes or exits with a non-zero code.
[[nodiscard]] std::optional<QByteArray> run(QProcess &process,
    const QString &program,
    const QStringList &arguments,
    std::chrono::milliseconds timeout,
    qint64 maxBytes);

// Makes the child that `process` starts run under hard limits: an address space of
// `maxAddressSpace` bytes, `cpuTime` of processor time (rounded up to whole seconds, at least
// one) and no core file. A child whose limits cannot be set exits with code 127 before the
// program runs, so an unbounded reader never runs.
void limitResources(QProcess &process, qint64 maxAddressSpace, std::chrono::milliseconds cpuTime);

} // namespace ChildOutput
