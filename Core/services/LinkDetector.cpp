#include "Core/services/LinkDetector.h"

namespace LinkDetector {

namespace {

bool isHostChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'.';
}

// Characters that may stand right before a link: anything that cannot belong to a host,
// a user name or a scheme.
bool joinsWord(QChar c)
{
    return isHostChar(c) || c == u'_' || c == u'@' || c == u'+' || c == u'/';
}

bool endsLink(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == u'<' || c == u'>' || c == u'"' || c == u'\u201c'
        || c == u'\u201d' || c == u'\u00ab' || c == u'\u00bb';
}

bool startsWithAt(const QString &text, qsizetype at, QLatin1StringView prefix)
{
    return QStringView(text).mid(at).startsWith(prefix, Qt::CaseInsensitive);
}

// A bare host: dot-separated labels ending in an alphabetic top-level label of two or more.
bool isBareHost(QStringView host)
{
    const QList<QStringView> labels = host.split(u'.');
    if (labels.size() < 2)
        return false;
    for (QStringView label : labels)
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    const QStringView tld = labels.constLast();
    if (tld.size() < 2)
        return false;
    for (QChar c : tld)
        if (!c.isLetter())
            return false;
    return true;
}

// Drops the punctuation that ends a sentence rather than the link, and a closing bracket
// whose opening one is not in the link. The brackets are counted once and kept up to date as
// the tail shrinks, so a long run of them costs one pass.
QStringView trimTail(QStringView candidate)
{
    constexpr char16_t opens[] = {u'(', u'[', u'{'};
    constexpr char16_t closes[] = {u')', u']', u'}'};
    qsizetype opened[3] = {};
    qsizetype closed[3] = {};
    const auto kind = [&](QChar c, const char16_t(&of)[3]) -> int {
        for (int k = 0; k < 3; ++k)
            if (c == of[k])
                return k;
        return -1;
    };
    for (const QChar c : candidate) {
        if (const int k = kind(c, opens); k >= 0)
            ++opened[k];
        else if (const int k2 = kind(c, closes); k2 >= 0)
            ++closed[k2];
    }
    while (!candidate.isEmpty()) {
        const QChar last = candidate.back();
        if (QStringView(u".,;:!?'*").contains(last)) {
            candidate.chop(1);
            continue;
        }
        if (const int k = kind(last, closes); k >= 0 && opened[k] < closed[k]) {
            --closed[k];
            candidate.chop(1);
            continue;
        }
        break;
    }
    return candidate;
}

} // namespace

QList<QUrl> links(const QString &text)
{
    QList<QUrl> found;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (i > 0 && joinsWord(text.at(i - 1))) {
            ++i;
            continue;
        }
        QString prefix;
        qsizetype scan = i;
        if (startsWithAt(text, i, QLatin1StringView("https://"))
            || startsWithAt(text, i, QLatin1StringView("http://"))) {
            scan = text.indexOf(u':', i) + 3;
        } else if (startsWithAt(text, i, QLatin1StringView("www."))) {
            prefix = QStringLiteral("http://");
        } else if (isHostChar(text.at(i)) && text.at(i) != u'.' && text.at(i) != u'-') {
            qsizetype j = i;
            while (j < n && isHostChar(text.at(j)))
                ++j;
            if (j >= n || text.at(j) != u'/' || !isBareHost(QStringView(text).mid(i, j - i))) {
                i = j > i ? j : i + 1;
                continue;
            }
            prefix = QStringLiteral("http://");
        } else {
            ++i;
            continue;
        }
        qsizetype end = scan;
        while (end < n && !endsLink(text.at(end)))
            ++end;
        const QStringView candidate = trimTail(QStringView(text).mid(i, end - i));
        const QUrl url(prefix + candidate.toString(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
            found.append(url);
        i = end > i ? end : i + 1;
    }
    return found;
}

} // namespace LinkDetector
