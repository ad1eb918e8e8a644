// The three-way merge of a note: base, mine and theirs from one input, cut at U+0000 bytes.
// Beyond not failing: a side merged with an unchanged other side comes back as it is; two
// equal sides give that side; a plain line both sides added is never lost; the merge agrees
// with the plain one it replaced wherever that one is exact; and versions of thousands of
// lines end within the merge's own time bound.
#include "Core/base/TextKit.h"
#include "Core/sync/MarkdownMerge.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/sync/MarkdownMergeReference.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

void expectText(const MarkdownMerge::Result &result, const QString &expected, const char *what, const QString &input)
{
    if (result.text != expected || result.conflicts != 0)
        Fuzz::fail("markdown-merge", what, input);
}

// Lines no to-do box can be read from, so that the merge never rewrites them, in the normal
// form in which the merge compares them.
QSet<QString> plainLines(const QString &text)
{
    QSet<QString> out;
    for (const QString &line : text.split(u'\n'))
        if (!line.contains(u'['))
            out.insert(TextKit::nfc(line));
    return out;
}

// `lines` lines drawn from the text's own lines in an order the bytes decide.
QString stretched(const QStringList &pool, const QByteArray &order, int lines, int offset)
{
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const int pick = order.isEmpty() ? i : (uint8_t(order.at((i + offset) % order.size())) * 31 + i) % 97;
        out.append(pool.at(pick % pool.size()) + QString::number(pick % 13));
    }
    return out.join(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool mineIsNewer = data[0] & 1;
    const bool large = data[0] == 0x7f;
    const QByteArray bytes = Fuzz::bytes(data + 1, size - 1);
    const QList<QByteArray> parts = bytes.split('\0');
    const QString base = QString::fromUtf8(parts.value(0));
    const QString mine = QString::fromUtf8(parts.value(1));
    const QString theirs = QString::fromUtf8(parts.value(2));
    const QString input = base + u"\n--\n" + mine + u"\n--\n" + theirs;

    expectText(MarkdownMerge::merge(base, mine, base, mineIsNewer), mine, "theirs unchanged, mine not taken", input);
    expectText(MarkdownMerge::merge(base, base, theirs, mineIsNewer),
        theirs,
        "mine unchanged, theirs not taken",
        input);
    expectText(MarkdownMerge::merge(base, mine, mine, mineIsNewer), mine, "equal sides not taken", input);

    const MarkdownMerge::Result merged = MarkdownMerge::merge(base, mine, theirs, mineIsNewer);
    const QSet<QString> result(plainLines(merged.text));
    const QSet<QString> inBase = plainLines(base);
    for (const QString &line : plainLines(mine) & plainLines(theirs))
        if (!inBase.contains(line) && !result.contains(line))
            Fuzz::fail("markdown-merge", "a line both sides added is lost", input + u"\n==\n" + merged.text);

    // The plain merge is exact, and small inputs keep the fast one on its exact walk.
    if (bytes.size() < 1024) {
        const MarkdownMerge::Result plain = MarkdownMergeReference::merge(base, mine, theirs, mineIsNewer);
        if (plain != merged)
            Fuzz::fail("markdown-merge", "the merge differs from the plain one", input + u"\n==\n" + merged.text);
    }

    if (large) {
        const QStringList pool = QString(base + u'\n' + mine + u'\n' + theirs).split(u'\n');
        const QString b = stretched(pool, parts.value(0), 5000, 0);
        const QString m = stretched(pool, parts.value(1), 5000, 1);
        const QString t = stretched(pool, parts.value(2), 5000, 2);
        QElapsedTimer timer;
        timer.start();
        const MarkdownMerge::Result long_ = MarkdownMerge::merge(b, m, t, mineIsNewer);
        // The merge's own bound is a second and a half per version; the rest is slack for
        // the sanitizers.
        if (timer.elapsed() > 8000)
            Fuzz::fail("markdown-merge", "5,000 lines took longer than eight seconds", input);
        if (long_.text.isEmpty() && !(m.isEmpty() && t.isEmpty()))
            Fuzz::fail("markdown-merge", "5,000 lines merged into nothing", input);
    }
    return 0;
}
