#pragma once

#include <QString>

// Names and symbols of attached files.
namespace Attachment {

// The last extension of the file name, as written ("gz" of "dati.tar.gz"); empty when the name
// has none. A leading dot does not start an extension (".bashrc" has none).
[[nodiscard]] QString extension(const QString &path);
// The file name without its last extension ("dati.tar" of "dati.tar.gz").
[[nodiscard]] QString nameWithoutExtension(const QString &path);

// "photo", "doc.richtext", "waveform", "film", "doc.zipper" or "doc", by the lower-cased extension.
[[nodiscard]] QString icon(const QString &path);

} // namespace Attachment
