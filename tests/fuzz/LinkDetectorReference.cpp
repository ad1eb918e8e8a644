// The link detector as it was before its tail trimming was made linear, kept to check that
// the linear one finds the same links in any text.
#include "tests/fuzz/LinkDetectorReference.h"

namespace LinkDetectorReference {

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
// whose opening one is not in the link.
QStringView trimTail(QStringView candidate)
{
    while (!candidate.isEmpty()) {
        const QChar last = candidate.back();
        if (QStringLiteral(".,;:!?'*").contains(last)) {
            candidate.chop(1);
            continue;
        }
        const QChar open = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : QChar();
        if (!open.isNull() && candidate.count(open) < candidate.count(last)) {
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

} // namespace LinkDetectorReference
