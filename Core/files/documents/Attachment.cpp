/*
 * Splits file names at their last dot and picks a symbol name from the lower-cased extension. Both
 * name functions share one rule for what counts as an extension, so stem, dot and extension put
 * together give the file name again.
 */
#include "Core/files/documents/Attachment.h"

#include <QFileInfo>

namespace Attachment {

namespace {

qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot needs a character on each side: ".bashrc" (position 0) and "note." (last position)
    // both give -1.
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

} // namespace

QString extension(const QString &path)
{
    // Looking at the file name alone keeps a dot in a folder from counting: "v1.2/note" has no
    // extension.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString nameWithoutExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString icon(const QString &path)
{
    // Lower case makes "JPG" and "jpg" alike. An extension in none of the lists below gets the
    // same "doc" as a name without one.
    const QString ext = extension(path).toLower();
    if (ext.isEmpty())
        return QStringLiteral("doc");
    for (const char *photo : {"png", "jpg", "jpeg", "gif", "heic", "webp"}) {
        if (ext == QLatin1String(photo))
            return QStringLiteral("photo");
    }
    if (ext == u"pdf")
        return QStringLiteral("doc.richtext");
    for (const char *audio : {"mp3", "wav", "m4a", "aac"}) {
        if (ext == QLatin1String(audio))
            return QStringLiteral("waveform");
    }
    for (const char *video : {"mp4", "mov", "m4v"}) {
        if (ext == QLatin1String(video))
            return QStringLiteral("film");
    }
    if (ext == u"zip")
        return QStringLiteral("doc.zipper");
    return QStringLiteral("doc");
}

} // namespace Attachment
