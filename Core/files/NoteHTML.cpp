#include "Core/files/NoteHTML.h"

#include "Core/base/TextKit.h"

#include <QList>
#include <QStringList>

namespace {

// Stands in for a "**" left open while the "*" pass runs. Escaped text holds no "<",
// so this cannot occur in the note itself.
const QString kOpenStrong = QStringLiteral("<\u2063>");

QString escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// The "*" pass over text whose "**" pairs are already tags: a "*" pairs with the next one
// inside the same strong run or outside all of them, so an emphasis never crosses a
// <strong> boundary and the tags nest. A "*" left without a partner stays as written.
QString emphasis(const QString &text)
{
    const QString open = QStringLiteral("<strong>");
    const QString close = QStringLiteral("</strong>");
    QString out;
    out.reserve(text.size());
    QList<qsizetype> pending{-1}; // per open strong run, where its unpaired "*" stands in out
    for (qsizetype i = 0; i < text.size();) {
        if (QStringView(text).sliced(i).startsWith(open)) {
            out += open;
            pending.append(-1);
            i += open.size();
        } else if (QStringView(text).sliced(i).startsWith(close) && pending.size() > 1) {
            out += close;
            pending.removeLast();
            i += close.size();
        } else if (text.at(i) == u'*') {
            if (const qsizetype at = pending.last(); at >= 0) {
                out.replace(at, 1, QStringLiteral("<em>"));
                out += QStringLiteral("</em>");
                pending.last() = -1;
            } else {
                pending.last() = out.size();
                out += u'*';
            }
            ++i;
        } else {
            out += text.at(i);
            ++i;
        }
    }
    return out;
}

QString inlineHtml(const QString &text)
{
    // A "**" without a partner stays as written: the "*" pass must not split it into an
    // empty emphasis.
    QString out = NoteHTML::replacePairs(escaped(text), QStringLiteral("**"), QStringLiteral("strong"), kOpenStrong);
    out = emphasis(out);
    out.replace(kOpenStrong, QStringLiteral("**"));
    return out;
}

} // namespace

namespace NoteHTML {

QString replacePairs(const QString &text, const QString &marker, const QString &tag, const QString &unpaired)
{
    const QString loose = unpaired.isEmpty() ? marker : unpaired;
    const QStringList pieces = text.split(marker);
    if (pieces.size() < 3)
        return pieces.join(loose);
    QString out = pieces[0];
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const bool odd = i % 2 == 1;
        if (odd && i == pieces.size() - 1)
            out += loose + pieces[i];
        else if (odd)
            out += u'<' + tag + u'>' + pieces[i] + u"</" + tag + u'>';
        else
            out += pieces[i];
    }
    return out;
}

QString body(const QString &markdown)
{
    QString out;
    bool listOpen = false;
    const auto openList = [&] {
        if (!listOpen)
            out += u"<ul>";
        listOpen = true;
    };
    const auto closeList = [&] {
        if (listOpen)
            out += u"</ul>";
        listOpen = false;
    };
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = TextKit::trimSpacesAndTabs(raw);
        if (line.isEmpty()) {
            closeList();
        } else if (line.startsWith(u"# ")) {
            closeList();
            out += u"<h1>" + inlineHtml(line.mid(2)) + u"</h1>";
        } else if (line.startsWith(u"## ")) {
            closeList();
            out += u"<h2>" + inlineHtml(line.mid(3)) + u"</h2>";
        } else if (line.startsWith(u"### ")) {
            closeList();
            out += u"<h3>" + inlineHtml(line.mid(4)) + u"</h3>";
        } else if (line.startsWith(u"- [ ] ")) {
            openList();
            out += u"<li>\u2610 " + inlineHtml(line.mid(6)) + u"</li>";
        } else if (line.startsWith(u"- [x] ", Qt::CaseInsensitive)) {
            openList();
            out += u"<li>\u2611 " + inlineHtml(line.mid(6)) + u"</li>";
        } else if (line.startsWith(u"- ") || line.startsWith(u"* ")) {
            openList();
            out += u"<li>" + inlineHtml(line.mid(2)) + u"</li>";
        } else {
            closeList();
            out += u"<p>" + inlineHtml(line) + u"</p>";
        }
    }
    closeList();
    return out;
}

} // namespace NoteHTML
