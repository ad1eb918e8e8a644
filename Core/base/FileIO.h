#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// Atomic writes and strict UTF-8 reads for every text, JSON and property file.
// Reads never follow a symbolic link in the last component, never block on a FIFO or a
// device, and stop at a size cap; writes never replace anything but a regular file.
namespace FileIO {

enum class ReadStatus {
    ok,
    missing, // nothing at the path
    // present, but a link, not a regular file, larger than the cap, failing to read or
    // (for text) not valid UTF-8
    unreadable,
};

// Size caps per kind of file. A larger file reads as unreadable, with one log line.
inline constexpr qint64 textLimit = qint64(32) << 20; // notes and other texts
inline constexpr qint64 jsonLimit = qint64(8) << 20; // JSON side files

struct TextRead {
    ReadStatus status = ReadStatus::missing;
    QString text;
    qint64 mtimeNs = 0; // of the file the text came from, when ok

    bool ok() const { return status == ReadStatus::ok; }
};

struct DataRead {
    ReadStatus status = ReadStatus::missing;
    QByteArray data;
    qint64 mtimeNs = 0; // of the file the bytes came from, when ok

    bool ok() const { return status == ReadStatus::ok; }
};

[[nodiscard]] DataRead readData(const QString &path, qint64 limit = textLimit);
[[nodiscard]] TextRead readText(const QString &path, qint64 limit = textLimit);

// Whether a text, once written, reads back under the cap: a note over it would be written and
// then read as unreadable.
[[nodiscard]] bool fitsTextLimit(const QString &text, qint64 limit = textLimit);
// A file present at the path (not followed if a link) and larger than the cap.
[[nodiscard]] bool isOverLimit(const QString &path, qint64 limit = textLimit);

// The text when the file is present and valid UTF-8; otherwise none.
[[nodiscard]] std::optional<QString> textOrNone(const QString &path, qint64 limit = textLimit);

// A regular file (not a link) at the path, or nothing at all.
[[nodiscard]] bool isRegularOrMissing(const QString &path);
// A real folder (not a link) at the path.
[[nodiscard]] bool isRealFolder(const QString &path);

// Strict decoding: none when the bytes are not valid UTF-8. A leading BOM is dropped.
[[nodiscard]] std::optional<QString> decodeUtf8(const QByteArray &bytes);

// Writes through a temporary file in the same folder and renames it into place.
// On failure the old file is untouched and the error says why. An existing target that
// is a link or not a regular file is refused: the write would land outside the folder.
[[nodiscard]] std::expected<void, QString> writeData(const QString &path, const QByteArray &data);
[[nodiscard]] std::expected<void, QString> writeText(const QString &path, const QString &text);

// One file of a batch: its new bytes and, when given, the modification time (nanoseconds) the
// file must still have, that of the version the bytes were made from.
struct Write {
    QString path;
    QByteArray data;
    std::optional<qint64> mtimeNs;
};
// Writes every file as writeData() does, made durable together instead of one after the other:
// each goes to a temporary file beside it, all of them are flushed to the disk at once, then
// each is renamed into place. A file changed since its expected time is left alone. One result
// per file, in order.
[[nodiscard]] QList<std::expected<void, QString>> writeTogether(const QList<Write> &writes);

[[nodiscard]] bool exists(const QString &path); // anything at the path, symlinks included

// Removes a file (a link itself, never its target) when the write gate lets it; true when
// nothing is left at the path.
bool removeFile(const QString &path);
// Renames a file that could not be read, so that nothing is written over it, to
// "<path>.damaged-<seconds>" (a free name beside it); where it went, or none when it stays.
std::optional<QString> setAside(const QString &path);
// Removes `relative` (one or more components) below `base`, following no link on the way:
// each folder is opened from its parent's descriptor with O_NOFOLLOW. `base` is trusted.
[[nodiscard]] bool removeTreeUnder(const QString &base, const QString &relative);
// Whether `relative` below `base` is a chain of real folders, none of them a link, opened the
// same way; with `create`, missing folders are made on the way. `base` is trusted.
[[nodiscard]] bool realFolderUnder(const QString &base, const QString &relative, bool create);

// Who may write where: a gate that refuses a path makes every write, removal and move of
// this kit (and of callers that ask mayWrite) fail. No gate lets everything through.
using WriteGate = bool (*)(const QString &path);
void setWriteGate(WriteGate gate);
[[nodiscard]] bool mayWrite(const QString &path);

} // namespace FileIO
