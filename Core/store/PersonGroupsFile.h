#pragma once

#include "Core/base/FileIO.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// "_people.json": each person's name with the variants of it met in notes.
namespace PersonGroupsFile {

using Groups = QMap<QString, QStringList>;

// The groups in the file's bytes: none unless they are a JSON object whose every value is an
// array of texts.
[[nodiscard]] Groups parse(const QByteArray &bytes);

// Bytes that cannot be read as JSON at all (and are not blank) may be a half-synced or broken
// copy of groups never seen: writing over them would lose those. A missing file is not damaged.
[[nodiscard]] bool isDamaged(const FileIO::DataRead &read);

// The stored byte form: compact, keys sorted.
[[nodiscard]] QByteArray bytes(const Groups &groups);

} // namespace PersonGroupsFile
