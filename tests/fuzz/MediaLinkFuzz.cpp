// Pasted media links and the names downloads are kept under. Beyond not failing: a rewritten
// link normalises to itself; only Dropbox and Google Drive hosts (or their subdomains) are
// rewritten; a kept name is one valid path component of at most 120 characters with a known
// extension.
#include "Core/audio/MediaLink.h"
#include "Core/base/PathComponent.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QTextBoundaryFinder>

#include <cstddef>
#include <cstdint>

namespace {

bool isOrIsUnder(const QString &host, const QString &domain)
{
    return host == domain || host.endsWith(u'.' + domain);
}

qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString pasted = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString offered = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const std::optional<QUrl> url = MediaLink::normalized(pasted);
    if (url) {
        const QString host = url->host(QUrl::FullyEncoded).toLower();
        const QString trimmed = pasted.trimmed();
        const QUrl asTyped(trimmed.startsWith(u"http://", Qt::CaseInsensitive)
                    || trimmed.startsWith(u"https://", Qt::CaseInsensitive)
                ? trimmed
                : u"https://"_qs + trimmed,
            QUrl::StrictMode);
        const bool rewritable = isOrIsUnder(host, u"dropbox.com"_qs) || isOrIsUnder(host, u"drive.google.com"_qs)
            || isOrIsUnder(host, u"drive.usercontent.google.com"_qs);
        if (!rewritable && asTyped != *url)
            Fuzz::fail("media-link", "the link of another host was rewritten", pasted);
        // A rewritten link normalises to itself. (Other links are the address as typed, which
        // Qt itself may not give back the same through its text, as with a "#" in a fragment.)
        if (rewritable) {
            const std::optional<QUrl> again = MediaLink::normalized(url->toString(QUrl::FullyEncoded));
            if (!again || again->toString(QUrl::FullyEncoded) != url->toString(QUrl::FullyEncoded))
                Fuzz::fail("media-link", "a normalised link normalises to another", pasted);
        }
    }

    const QUrl asked = url.value_or(QUrl(pasted));
    const QString name = MediaLink::suggestedName(asked, offered);
    if (!PathComponent::isValid(name) || graphemes(name) > 120)
        Fuzz::fail("media-link", "a kept name that is no path component or longer than 120 characters", name);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || !MediaLink::known().contains(name.mid(dot + 1).toLower()))
        Fuzz::fail("media-link", "a kept name without a known extension", name);
    return 0;
}
