#pragma once

#include <QString>

#include <optional>

// "_renaming.json" at the storage root: the project rename in progress, written before the
// first change and removed after the last, so that a rename cut short (the process killed,
// the machine off) is completed by the next reload instead of leaving the project split.
namespace RenameJournal {

struct Entry {
    QString from;
    QString to;
};

[[nodiscard]] QString path();
[[nodiscard]] bool begin(const Entry &entry);
[[nodiscard]] std::optional<Entry> pending();
void finish();

} // namespace RenameJournal
