/*
 * Turns a file into cleaned, length-capped text and keeps the result on disk. text() checks kind
 * and size, looks in the cache, and on a miss sends the output of extract() through tidy(), stores
 * it and calls prune(). The cache name is a hash of path, size and modification time, so a new
 * size or time misses the old entry, which stays until prune() removes it. An empty entry records
 * that the file gave no text. The paths of the two reader programs are shared state behind one
 * mutex.
 */
#include "Core/files/documents/AttachmentText.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/files/documents/Attachment.h"
#include "Core/files/documents/LegacyDocText.h"
#include "Core/files/documents/OfficeText.h"
#include "Core/files/documents/PdfTextProcess.h"
#include "Core/files/documents/RtfText.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace AttachmentText {

namespace {

// Office text is gathered up to a small multiple of what is kept (blank runs and line-end
// spaces drop out in tidy()), so a document whose XML stands for gigabytes of text costs little.
constexpr qsizetype officeTextLength = 8 * qsizetype(maxCharacters);

// Guards both paths below. They are copied out under the lock, so it is not held while a reader
// runs.
QMutex s_readersMutex;
QString s_docReader;
QString s_pdfReader;

QString docReader()
{
    QMutexLocker lock(&s_readersMutex);
    return s_docReader;
}

PdfTextProcess::Options pdfReaderOptions()
{
    PdfTextProcess::Options options;
    QMutexLocker lock(&s_readersMutex);
    options.program = s_pdfReader;
    return options;
}

bool isLineBreak(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// tv_nsec counts forward from tv_sec, so 1.5 s before 1970 is held as -2 s and 500,000,000 ns;
// adding 1 gives -1.
qint64 wholeSeconds(const struct timespec &time)
{
    // Whole seconds, cut towards zero also before 1970.
    if (time.tv_sec < 0 && time.tv_nsec > 0)
        return qint64(time.tv_sec) + 1;
    return qint64(time.tv_sec);
}

} // namespace

const QSet<QString> &readableExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("pdf"),
        QStringLiteral("txt"),
        QStringLiteral("text"),
        QStringLiteral("md"),
        QStringLiteral("markdown"),
        QStringLiteral("rtf"),
        QStringLiteral("csv"),
        QStringLiteral("tsv"),
        QStringLiteral("log"),
        QStringLiteral("json"),
        QStringLiteral("vtt"),
        QStringLiteral("srt"),
        QStringLiteral("docx"),
        QStringLiteral("doc"),
        QStringLiteral("odt")};
    return extensions;
}

QString cacheFolder()
{
    return Storage::appSupportDirectory() + QStringLiteral("/attachment-text");
}

QString cacheFileName(const QString &path, qint64 size, qint64 mtimeSeconds)
{
    const QString key
        = path + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + QString::number(mtimeSeconds);
    const QByteArray hex = Crypto::sha256(key.toUtf8()).toHex();
    return QString::fromLatin1(hex.left(32)) + QStringLiteral(".txt");
}

std::optional<QString> text(const QString &path)
{
    const QString ext = Attachment::extension(path).toLower();
    if (!readableExtensions().contains(ext))
        return std::nullopt;

    struct stat st {
    };
    // stat() follows links, so a link to a regular file is accepted and judged by its target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Only regular files: reading a pipe or a device named like a document would never end.
    if (!S_ISREG(st.st_mode) || st.st_size < 1 || st.st_size > maxFileSize)
        return std::nullopt;

    // The key needs the absolute path: a relative one would name different files as the working
    // directory changes.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString cachePath
        = cacheFolder() + QLatin1Char('/') + cacheFileName(absolute, qint64(st.st_size), wholeSeconds(st.st_mtim));
    if (std::optional<QString> cached = FileIO::textOrNone(cachePath)) {
        // An earlier call found no text or could not extract it; the file is not parsed again
        // while its path, size and time stay the same.
        if (cached->isEmpty())
            return std::nullopt;
        return cached;
    }

    // Without a reader for legacy documents nothing is cached, so installing one helps at once.
    if (ext == u"doc") {
        LegacyDocText::Options options;
        options.program = docReader();
        if (LegacyDocText::reader(options).isEmpty())
            return std::nullopt;
    }
    // The same for PDF documents without their helper program.
    if (ext == u"pdf" && PdfTextProcess::helper(pdfReaderOptions()).isEmpty())
        return std::nullopt;

    const QString cleaned = tidy(extract(path).value_or(QString()));
    // The outcome of the write is dropped: the caller gets the text even when it cannot be stored.
    QDir().mkpath(cacheFolder());
    (void)FileIO::writeText(cachePath, cleaned);
    prune();
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

// Does no check against readableExtensions(): an extension without a branch here is decoded as
// plain text.
std::optional<QString> extract(const QString &path)
{
    const QString ext = Attachment::extension(path).toLower();
    if (ext == u"doc") {
        LegacyDocText::Options options;
        options.program = docReader();
        return LegacyDocText::extract(path, options);
    }
    // Poppler runs in a child process with hard limits; it reads the file itself.
    if (ext == u"pdf")
        return PdfTextProcess::extract(path, pdfReaderOptions());

    const FileIO::DataRead read = FileIO::readData(path, qint64(40) << 20); // the size limit of attachments
    if (!read.ok())
        return std::nullopt;
    if (ext == u"rtf")
        return RtfText::toPlain(read.data);
    if (ext == u"docx")
        return OfficeText::docx(read.data, OfficeText::defaultMaxXmlBytes, officeTextLength);
    if (ext == u"odt")
        return OfficeText::odt(read.data, OfficeText::defaultMaxXmlBytes, officeTextLength);
    // Latin-1 is the fallback when UTF-8 decoding gives none. It maps each byte to one character,
    // so it cannot fail.
    if (std::optional<QString> utf8 = FileIO::decodeUtf8(read.data))
        return utf8;
    return QString::fromLatin1(read.data);
}

// Works line by line and writes a separator only when another non-empty line follows. For "a
// \r\n\r\n\r\nb" the two empty lines merely set pendingEmpty, and "b" then adds one "\n\n", giving
// "a\n\nb".
QString tidy(const QString &raw)
{
    QString out;
    int characters = 0; // of `out`, counted as it grows
    bool pendingEmpty = false;
    bool truncated = false;
    const qsizetype size = raw.size();
    qsizetype start = 0;
    while (start <= size) {
        qsizetype end = start;
        while (end < size && !isLineBreak(raw[end].unicode()))
            ++end;
        const QString line = TextKit::trimSpacesAndTabs(raw.sliced(start, end - start));
        if (line.isEmpty()) {
            pendingEmpty = !out.isEmpty(); // leading empty lines disappear in the final trim
        } else {
            if (!out.isEmpty()) {
                out += pendingEmpty ? QStringLiteral("\n\n") : QStringLiteral("\n");
                characters += pendingEmpty ? 2 : 1;
            }
            pendingEmpty = false;
            out += line;
            // A line feed always ends a grapheme, so the counts of single lines add up and `out`
            // need not be recounted at each step.
            characters += TextKit::graphemeCount(line);
            // `out` ends in visible text here, so nothing later can change its first characters.
            if (characters > maxCharacters) {
                truncated = true;
                break;
            }
        }
        if (end >= size)
            break;
        // "\r\n" is one line break.
        start = (raw[end] == u'\r' && end + 1 < size && raw[end + 1] == u'\n') ? end + 2 : end + 1;
    }

    if (!truncated) {
        out = TextKit::trimWhitespaceAndNewlines(out);
        if (TextKit::graphemeCount(out) <= maxCharacters)
            return out;
    }
    // The marker comes on top of the cap: 12,000 characters of text plus the 21 of the marker.
    return TextKit::graphemePrefix(out, maxCharacters) + QStringLiteral("\n[\u2026allegato troncato]");
}

void prune()
{
    const QDir dir(cacheFolder());
    if (!dir.exists())
        return;
    const QStringList names
        = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (names.size() <= maxCacheEntries)
        return;

    struct Entry {
        QString path;
        qint64 nanoseconds;
    };
    QList<Entry> entries;
    entries.reserve(names.size());
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        struct stat st {
        };
        // lstat() dates a link itself, not its target, and a link whose target is gone still gets
        // a date.
        const bool dated = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        // An entry that cannot be dated gets the lowest value, sorts last and is among the first
        // to go.
        entries.append({path,
            dated ? qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec
                  : std::numeric_limits<qint64>::min()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.nanoseconds > b.nanoseconds;
    });
    // With 303 entries, indexes 300 to 302, the oldest three, are deleted.
    for (qsizetype i = maxCacheEntries; i < entries.size(); ++i)
        QFile::remove(entries[i].path);
}

// Takes effect at the next docReader() call; results already in the cache are still served.
void setDocReaderForTests(const QString &program)
{
    QMutexLocker lock(&s_readersMutex);
    s_docReader = program;
}

void setPdfReaderForTests(const QString &program)
{
    QMutexLocker lock(&s_readersMutex);
    s_pdfReader = program;
}

} // namespace AttachmentText
