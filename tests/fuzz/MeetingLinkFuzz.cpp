// Meeting links in an event's text. Beyond not failing: the links found are those the detector
// found before its tail trimming was made linear; each is an http or https address with a
// host; a call link names the service of its host; and a short text stretched to 160,000
// characters is read in a few seconds at most, sanitizers and all.
#include "Core/services/LinkDetector.h"
#include "Core/services/MeetingLink.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LinkDetectorReference.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const QList<QUrl> links = LinkDetector::links(text);
    // The reference counts brackets again at every trimmed character: only texts it reads quickly.
    if (text.size() <= 2048 && links != LinkDetectorReference::links(text))
        Fuzz::fail("meeting-link", "the links differ from the plain detector's", text);
    for (const QUrl &url : links) {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
            Fuzz::fail("meeting-link", "a link that is no web address", url.toString());
    }
    if (const std::optional<MeetingLink> link = MeetingLink::find(text)) {
        if (!links.contains(link->url) || MeetingLink::serviceForHost(link->url.host()) != link->service)
            Fuzz::fail("meeting-link", "a call link not found in the text or of another service", text);
    }

    // The text's last character repeated after it: the shape of a link followed by a long
    // run of brackets or punctuation.
    if (!text.isEmpty() && size <= 16) {
        const QString stretched = text + QString(160000 - text.size(), text.back());
        QElapsedTimer timer;
        timer.start();
        (void)MeetingLink::find(stretched);
        if (timer.elapsed() > 3000)
            Fuzz::fail("meeting-link", "160,000 characters took more than three seconds", text);
    }
    return 0;
}
