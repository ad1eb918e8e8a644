/*
 * Turns a pasted address into a media file on disk, or into an Error whose message() can be shown.
 * normalized() comes first and rewrites share links into direct ones; download() does not call it,
 * so the caller has to. download() asks with HEAD, streams a GET into a part file inside a fresh
 * folder, and renames that file once everything has been checked. validate() judges both answers
 * by the same rules, and the final name passes through dispositionName(), suggestedName() and
 * safeBaseName(). From the moment the folder exists, every failure goes through discard().
 */
#include "Core/audio/MediaLink.h"

#include "Core/base/PathComponent.h"
#include "Core/net/NetworkCall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

namespace MediaLink {

namespace {

const QString dropboxDomain = QStringLiteral("dropbox.com");
const QString driveHost = QStringLiteral("drive.google.com");
const QString driveDownloadHost = QStringLiteral("drive.usercontent.google.com");
const QString googleSignInHost = QStringLiteral("accounts.google.com");
// Matched anywhere in the host, so the trailing dot covers each country's ending.
const QString youTubeName = QStringLiteral("youtube.");
const QString youTubeShortDomain = QStringLiteral("youtu.be");

constexpr int nameLimit = 120; // characters of a kept file name

// Whether `host` (lower case) is `domain` or one of its subdomains; a host that only holds the
// domain somewhere ("dropbox.com.example.net") is another site.
bool isOrIsUnder(const QString &host, const QString &domain)
{
    return host == domain || (host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == u'.');
}

// The extension of a file name in lower case: what follows its last ".", empty without one.
QString extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension, and a trailing one has nothing after
    // it: ".mp3" and "talk." both give an empty string.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

QString lastPathComponent(const QUrl &url)
{
    // Full decoding can turn "%2F" into a slash inside the name, so the result has to pass through
    // safeBaseName() before it becomes part of a path.
    return url.fileName(QUrl::FullyDecoded);
}

Error refusal(Error::Kind kind)
{
    Error error;
    error.kind = kind;
    return error;
}

Error tooBig(qint64 bytes)
{
    Error error;
    error.kind = Error::Kind::tooBig;
    error.mb = bytes / mebibyte;
    return error;
}

// An absent, malformed or negative length counts as not announced; the limit is then enforced
// during the transfer and on the finished file.
std::optional<qint64> announcedLength(const NetworkCall::Result &result)
{
    bool ok = false;
    const qint64 length = result.header("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional(length) : std::nullopt;
}

// Reduces "Video/MP4; codecs=avc1" to "video/mp4"; without the header the result is empty.
QString mimeType(const NetworkCall::Result &result)
{
    QString type = QString::fromLatin1(result.header("Content-Type"));
    const qsizetype semicolon = type.indexOf(u';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return type.trimmed().toLower();
}

// Why an answer does not lead to a media file, if it does not.
std::optional<Error> validate(const NetworkCall::Result &result, const QUrl &asked, qint64 limit)
{
    if (const std::optional<qint64> length = announcedLength(result); length && *length > limit)
        return tooBig(*length);

    // Redirects matter here: a private file often answers with a successful sign-in page at
    // another address, so the place where the request ended is examined and not the one asked for.
    // The query is left out of the comparison.
    const QUrl final = result.url.isValid() ? result.url : asked;
    const QString where = final.host(QUrl::FullyEncoded).toLower() + final.path(QUrl::FullyEncoded).toLower();
    if (where.contains(googleSignInHost) || where.contains(u"/signin") || where.contains(u"/login")
        || where.contains(u"servicelogin"))
        return refusal(Error::Kind::notPublic);

    const QString mime = mimeType(result);
    QString name = dispositionName(result.header("Content-Disposition"));
    if (name.isEmpty())
        name = lastPathComponent(asked);
    // A name offered without an extension does not settle the matter: with "audio" in the header
    // and "/talk.mp3" in the address, the extension is still mp3.
    QString ext = extension(name.toLower());
    if (ext.isEmpty())
        ext = extension(asked.path());
    // One sign of media is enough. A known extension outweighs the declared type, so "talk.mp3"
    // passes even as text/html, and an unspecific or absent type gets the benefit of the doubt.
    if (known().contains(ext) || mime.startsWith(u"audio/") || mime.startsWith(u"video/")
        || mime == u"application/octet-stream" || mime.isEmpty())
        return std::nullopt;

    Error error = refusal(Error::Kind::isAWebPage);
    error.host = asked.host(QUrl::FullyEncoded);
    return error;
}

// Counts what a reader sees as characters: an "e" followed by a combining accent is one, though it
// takes two code units.
qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// `name` and `suffix` cut to `nameLimit` characters together: the suffix, or else the name's
// extension ("." and what follows, when that is at most 16 code units), is kept whole and
// counts within the limit.
QString capped(const QString &name, const QString &suffix = {})
{
    // A 130-character name ending in ".mp3" splits into a head of 126 and a tail of 4; room is 120
    // - 4 = 116, and the result has 120. Given ".m4a" as suffix, the whole name is the head and is
    // cut to the same 116.
    if (graphemes(name) + graphemes(suffix) <= nameLimit)
        return name + suffix;
    const QString ext = suffix.isEmpty() ? extension(name) : QString();
    const QString tail = !suffix.isEmpty() ? suffix
        : ext.isEmpty() || ext.size() > 16 ? QString()
                                           : name.right(ext.size() + 1);
    // The tail is taken off the head only when it came from the name itself; a suffix was not part
    // of it.
    const QString head = name.left(name.size() - (suffix.isEmpty() ? tail.size() : 0));
    const qsizetype room = std::max<qsizetype>(0, nameLimit - graphemes(tail));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype end = 0;
    // Stops at a grapheme boundary, so a surrogate pair or an accented letter is not split.
    for (qsizetype n = 0; n < room && finder.toNextBoundary() != -1; ++n)
        end = finder.position();
    return head.left(end) + tail;
}

// A name from outside reduced to one harmless file name: the part after the last "/" or "\",
// without NUL, control characters or leading dots and spaces, with `cap` at most `nameLimit`
// characters with its extension kept. Empty when nothing usable is left.
QString safeBaseName(const QString &raw, bool cap = true)
{
    QString name = raw;
    // Both separators count, whatever the platform, since the name may come from another system.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        const char16_t u = c.unicode();
        // Drops the C0 controls, DEL, the C1 controls and the Unicode line and paragraph
        // separators, which could break or disguise a displayed name.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            continue;
        clean.append(c);
    }
    // This has to follow the removal of control characters, or one placed before a dot would
    // shield it. "../" followed by U+0001 and ".talk.mp3" first becomes ".talk.mp3", then
    // "talk.mp3".
    qsizetype start = 0;
    while (start < clean.size() && (clean[start] == u'.' || clean[start].isSpace()))
        ++start;
    clean = clean.mid(start).trimmed();

    if (!PathComponent::isValid(clean))
        return QString();
    return cap ? capped(clean) : clean;
}

QString downloadsRoot(const Options &options)
{
    if (!options.root.isEmpty())
        return options.root;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Norvane/downloads");
}

// A new folder only this user may enter, or none.
std::optional<QString> makeFolder(const QString &root, QString *problem)
{
    // `problem` is written on failure only. mkpath() succeeds when the root already exists,
    // whereas mkdir() below fails on an existing folder, so a returned folder is new.
    if (!QDir().mkpath(root)) {
        *problem = QCoreApplication::translate("MediaLink", "impossibile creare la cartella dei download");
        return std::nullopt;
    }
    const QString folder = root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *problem = QCoreApplication::translate("MediaLink", "impossibile creare la cartella del download");
        return std::nullopt;
    }
    return folder;
}

// Shared by download() and discard(), which must agree on the name for the clean-up to find the
// file.
QString partName()
{
    return QStringLiteral("download.part");
}

} // namespace

// Entries are lower case and without a dot, so callers must look up in that form, as extension()
// returns it.
const QSet<QString> &known()
{
    static const QSet<QString> set = {
        QStringLiteral("mp3"),
        QStringLiteral("m4a"),
        QStringLiteral("m4b"),
        QStringLiteral("wav"),
        QStringLiteral("aiff"),
        QStringLiteral("aif"),
        QStringLiteral("caf"),
        QStringLiteral("aac"),
        QStringLiteral("flac"),
        QStringLiteral("ogg"),
        QStringLiteral("opus"),
        QStringLiteral("wma"),
        QStringLiteral("mp4"),
        QStringLiteral("mov"),
        QStringLiteral("m4v"),
        QStringLiteral("avi"),
        QStringLiteral("mkv"),
        QStringLiteral("webm"),
    };
    return set;
}

QString Error::message() const
{
    switch (kind) {
    case Kind::isAWebPage:
        return tr("Questo link porta a una pagina di %1, non a un file. Vanno bene i link di condivisione di Drive e "
                  "Dropbox, o l'indirizzo diretto di un file (mp3, m4a, mp4…).")
            .arg(host);
    case Kind::httpStatus:
        return tr("Il file non è raggiungibile (errore %1). Controlla che il link sia pubblico e non scaduto.")
            .arg(status);
    case Kind::tooBig:
        return tr("Il file è troppo grande (%1 MB). Scaricalo a mano e importalo dal disco.").arg(mb);
    case Kind::notALink:
        return tr("Questo non sembra un indirizzo web. Incolla il link diretto a un file audio o video.");
    case Kind::notPublic:
        return tr("Questo file non è pubblico: il servizio chiede di accedere. Nelle sue impostazioni di condivisione "
                  "scegli «Chiunque abbia il link», poi riprova.");
    case Kind::youTube:
        return tr("Da YouTube non si può: un video non è un file che si possa scaricare. Se hai la registrazione come "
                  "file, importala da Drive, Dropbox o dal disco.");
    case Kind::cancelled:
        return tr("Download annullato.");
    // For these two the text was filled in where the failure occurred; the other kinds build
    // theirs from the fields of Error.
    case Kind::transfer:
    case Kind::fileSystem:
        return text;
    }
    return text;
}

std::optional<QUrl> normalized(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The lower-case copy serves the test alone, because paths are case-sensitive. Text with any
    // other scheme also gets the prefix, so what comes out is http or https.
    const QString lower = trimmed.toLower();
    if (!lower.startsWith(u"http://") && !lower.startsWith(u"https://"))
        trimmed.prepend(QStringLiteral("https://"));
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    // Requiring a dot turns away single words, which would otherwise parse as a host name.
    if (host.isEmpty() || !host.contains(u'.'))
        return std::nullopt;

    if (isOrIsUnder(host, dropboxDomain)) {
        // Dropbox serves its preview page unless dl=1 is set. An existing value is replaced and
        // the other parameters stay: "rlkey=x&dl=0" becomes "rlkey=x&dl=1".
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("dl"));
        query.addQueryItem(QStringLiteral("dl"), QStringLiteral("1"));
        QUrl direct = url;
        direct.setQuery(query);
        if (direct.isValid())
            url = direct;
    } else if (isOrIsUnder(host, driveHost) || isOrIsUnder(host, driveDownloadHost)) {
        // "/file/d/ABC/view" splits into file, d, ABC, view; "d" is at 1, so the id is ABC.
        // Without a "d" part, as in "/open?id=ABC", the query supplies it. When neither gives an
        // id, as for a folder link, the address stays unchanged.
        const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        QString id;
        const qsizetype d = parts.indexOf(QStringLiteral("d"));
        if (d >= 0)
            id = d + 1 < parts.size() ? parts[d + 1] : QString();
        else
            id = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (!id.isEmpty()) {
            // The id was decoded: encoded again, so that a "&" or "#" in it stays part of it and
            // the address normalises to itself.
            const QUrl direct(QStringLiteral("https://") + driveDownloadHost + QStringLiteral("/download?id=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral("&export=download&confirm=t"),
                QUrl::StrictMode);
            if (direct.isValid())
                url = direct;
        }
    }
    return url;
}

// The result is raw text from the server and may hold path separators; suggestedName() cleans it
// before use.
QString dispositionName(const QByteArray &header)
{
    // RFC 6266: an extended "filename*=charset'lang'percent-encoded" wins over "filename=".
    QString plain;
    QString extended;
    const QList<QByteArray> parts = header.split(';');
    for (const QByteArray &part : parts) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = part.left(equals).trimmed().toLower();
        QByteArray value = part.mid(equals + 1).trimmed();
        if (key == "filename*") {
            // In "UTF-8'it'lesson%201.mp3" the quotes are at 5 and 8, so the charset is "utf-8"
            // and the name "lesson 1.mp3". Any other charset is read as Latin-1. Without both
            // quotes the part is skipped, and a plain "filename" can still count.
            const qsizetype quote = value.indexOf('\'');
            const qsizetype second = quote >= 0 ? value.indexOf('\'', quote + 1) : -1;
            if (second < 0)
                continue;
            const QByteArray charset = value.left(quote).toLower();
            const QByteArray decoded = QByteArray::fromPercentEncoding(value.mid(second + 1));
            extended = charset == "utf-8" ? QString::fromUtf8(decoded) : QString::fromLatin1(decoded);
        } else if (key == "filename") {
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
                value.replace("\\\"", "\"");
            }
            plain = QString::fromUtf8(value);
        }
    }
    // Chosen after the loop, so the order of the two parameters in the header does not matter.
    return extended.isEmpty() ? plain : extended;
}

QString suggestedName(const QUrl &asked, const QString &responseName)
{
    // Three sources in order: the server's name, the last part of the address, then the host. The
    // first two need a known extension, so "download.php" is passed over and "cdn.example.net"
    // ends as "cdn.example.net.m4a".
    const QString offered = safeBaseName(responseName);
    if (offered.contains(u'.') && known().contains(extension(offered)))
        return offered;
    const QString last = safeBaseName(lastPathComponent(asked));
    // The extension is checked on the cleaned name as well, because cleaning can change or empty
    // it.
    if (!last.isEmpty() && known().contains(extension(asked.path())) && known().contains(extension(last)))
        return last;
    // Not capped yet: capping here would treat the end of the host as an extension to keep.
    QString host = safeBaseName(asked.host(QUrl::FullyEncoded), false);
    if (host.isEmpty())
        host = QStringLiteral("audio");
    // The extension counts within the cap: the host is what gets shorter.
    return capped(host, QStringLiteral(".m4a"));
}

void discard(const Download &download)
{
    // An empty folder would make the path below "/download.part", at the root of the file system.
    if (download.folder.isEmpty())
        return;
    // Only what this download put there, then the folder if that left it empty.
    if (!download.file.isEmpty())
        QFile::remove(download.file);
    // Removing a file that does not exist merely returns false, so this works both before and
    // after the rename.
    QFile::remove(download.folder + u'/' + partName());
    QDir().rmdir(download.folder);
}

// All parameters are taken by value, since the coroutine still uses them after it has suspended.
QCoro::Task<std::expected<Download, Error>> download(QUrl url, Progress progress, Options options)
{
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (!host.isEmpty() && (host.contains(youTubeName) || host.contains(youTubeShortDomain)))
        co_return std::unexpected(refusal(Error::Kind::youTube));

    // Held until the coroutine ends because both requests run on it.
    const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
    QNetworkRequest request(url);
    NetworkCall::Options probeOptions;
    probeOptions.timeout = options.timeout;
    probeOptions.maxBodyBytes = 64 * 1024;
    probeOptions.redirects = NetworkCall::Redirects::noLessSafe;
    // The probe may take no longer in total than `timeout`; the transfer below has its own
    // deadline.
    probeOptions.deadline = options.timeout;
    probeOptions.stop = options.stop;
    QCoro::Task<NetworkCall::Result> probing = NetworkCall::send(*manager, "HEAD", request, {}, probeOptions);
    const NetworkCall::Result probe = co_await probing;
    if (probe.cancelled)
        co_return std::unexpected(refusal(Error::Kind::cancelled));
    // Only a successful probe can refuse the link. Some servers reject HEAD, with 405 for
    // instance, yet serve the file, so any other outcome leaves the decision to the GET.
    if (probe.error == QNetworkReply::NoError && probe.status && *probe.status >= 200 && *probe.status <= 299) {
        if (std::optional<Error> refused = validate(probe, url, options.limit))
            co_return std::unexpected(*refused);
    }

    QString problem;
    // Created after the probe, so a link refused there leaves nothing on disk.
    const std::optional<QString> folder = makeFolder(downloadsRoot(options), &problem);
    if (!folder) {
        Error error = refusal(Error::Kind::fileSystem);
        error.text = problem;
        co_return std::unexpected(error);
    }
    // The file stays empty until the rename, which lets discard() clean up at any stage.
    Download result{QString(), *folder};
    // Shared with the sink, so the file object lives as long as either needs it. Being in the
    // destination folder, it can later be renamed without moving the data.
    auto part = std::make_shared<QFile>(*folder + u'/' + partName());
    if (!part->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Error error = refusal(Error::Kind::fileSystem);
        error.text = part->errorString();
        discard(result);
        co_return std::unexpected(error);
    }

    NetworkCall::Options transferOptions;
    transferOptions.timeout = options.timeout;
    transferOptions.maxBodyBytes = options.limit;
    transferOptions.redirects = NetworkCall::Redirects::noLessSafe;
    transferOptions.deadline = options.deadline;
    transferOptions.stop = options.stop;
    // A short write, as on a full disk, counts as failure.
    transferOptions.sink = [part](const QByteArray &piece) { return part->write(piece) == piece.size(); };
    if (progress) {
        transferOptions.progress = [progress](qint64 received, qint64 total) {
            // 25 of 100 bytes reports 0.25; an unknown or zero total reports no fraction, which
            // also avoids dividing by zero.
            if (total >= 1)
                progress(double(received) / double(total));
            else
                progress(std::nullopt);
        };
    }
    QCoro::Task<NetworkCall::Result> transferring = NetworkCall::send(*manager, "GET", request, {}, transferOptions);
    const NetworkCall::Result transfer = co_await transferring;
    // Buffered data may fail to reach the disk only here. The error text is read before close(),
    // which clears it.
    const bool flushed = part->flush();
    const QString writeProblem = part->errorString();
    part->close();

    const auto fail = [&](Error error) {
        discard(result);
        return std::unexpected(std::move(error));
    };
    // The specific causes are tested before the general network error, so the clearest reason wins
    // when several are set.
    if (transfer.cancelled)
        co_return fail(refusal(Error::Kind::cancelled));
    if (transfer.tooLarge)
        co_return fail(tooBig(transfer.received));
    if (transfer.status && (*transfer.status < 200 || *transfer.status > 299)) {
        Error error = refusal(Error::Kind::httpStatus);
        error.status = *transfer.status;
        co_return fail(error);
    }
    if (transfer.sinkFailed || !flushed) {
        Error error = refusal(Error::Kind::fileSystem);
        error.text = writeProblem;
        co_return fail(error);
    }
    // A reply without a status is a failure even if no error was recorded; it is described as an
    // unknown network error.
    if (transfer.error != QNetworkReply::NoError || !transfer.status) {
        Error error = refusal(Error::Kind::transfer);
        error.text = NetworkCall::describe(
            transfer.error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : transfer.error);
        co_return fail(error);
    }
    // Measures what was actually written, since the announced length may be absent or wrong. The
    // file is closed by now, so its size is complete.
    if (QFileInfo(part->fileName()).size() > options.limit)
        co_return fail(tooBig(QFileInfo(part->fileName()).size()));
    // Needed again: the probe may have failed, or the GET may have ended at another address or
    // with another type.
    if (std::optional<Error> refused = validate(transfer, url, options.limit))
        co_return fail(*refused);

    result.file = *folder + u'/' + suggestedName(url, dispositionName(transfer.header("Content-Disposition")));
    // QFile::rename() does not overwrite an existing file. If it fails, discard() tries both names
    // and then the folder.
    if (!part->rename(result.file)) {
        Error error = refusal(Error::Kind::fileSystem);
        error.text = part->errorString();
        co_return fail(error);
    }
    co_return result;
}

} // namespace MediaLink
