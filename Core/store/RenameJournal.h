#pragma once

#include <QString>

#include <optional>

// "_renaming.json" at the storage root: the project rename in progress, written before the
// first change and removed once every member reads the new name, so that a rename cut short
// (the process killed, the machine off, the disk full) is completed by a later reload instead of
// leaving the project split. It names the process that owns it: a rename another live process
// is making is that process's to finish, not one cut short.
namespace RenameJournal {

// Who wrote the journal: a process of this boot, told apart from a later one with its number by
// the moment it started.
struct Owner {
    qint64 pid = 0;
    qint64 started = 0; // clock ticks after boot, as the kernel counts a process's start
    QString boot; // the kernel's id of this boot

    friend bool operator==(const Owner &, const Owner &) = default;
};

struct Entry {
    QString from;
    QString to;
    std::optional<Owner> owner; // none in a journal of an earlier version
};

[[nodiscard]] QString path();
// Written with this process as its owner; blocking (a durable write).
[[nodiscard]] bool begin(const Entry &entry);
[[nodiscard]] std::optional<Entry> pending();
void finish();

// This process, as a journal names it.
[[nodiscard]] Owner self();
// Whether the owner is a process running now (this one included).
[[nodiscard]] bool isRunning(const Owner &owner);

} // namespace RenameJournal
