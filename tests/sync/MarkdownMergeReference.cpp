// The merge as it was before its alignment and parsing were made fast: the output of the fast
// one must match it for every input.
#include "tests/sync/MarkdownMergeReference.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace MarkdownMergeReference {
namespace {

const QString kWaiting = u"⏳"_qs;
const QString kDelegated = u"📨"_qs;
const QChar kKeySeparator(0x0001);

const IcuRegex &dueRegex()
{
    static const IcuRegex re = *IcuRegex::make(uR"(📅\s*\d{4}-\d{2}-\d{2}(?:\s+\d{1,2}:\d{2})?)"_qs);
    return re;
}
const IcuRegex &calendarSignRegex()
{
    static const IcuRegex re = *IcuRegex::make(uR"(📅\s*)"_qs);
    return re;
}
const IcuRegex &spaceRunRegex()
{
    static const IcuRegex re = *IcuRegex::make(u" {2,}"_qs);
    return re;
}
const IcuRegex &timeLabelRegex()
{
    static const IcuRegex re = *IcuRegex::make(uR"(\[(?:(\d+):)?(\d{1,2}):(\d{2})\])"_qs);
    return re;
}
const IcuRegex &whitespaceRegex()
{
    static const IcuRegex re = *IcuRegex::make(uR"(\s+)"_qs);
    return re;
}

struct Todo {
    QString indent;
    bool done = false;
    QString text;
    std::optional<QString> state;
    std::optional<QString> due;

    friend bool operator==(const Todo &, const Todo &) = default;

    QString line() const
    {
        QString out = indent + (done ? u"- [x] "_qs : u"- [ ] "_qs) + text;
        if (state)
            out += u' ' + *state;
        if (due)
            out += u' ' + *due;
        return out;
    }
};

struct Parsed {
    QString raw;
    std::optional<Todo> todo;
};

// One skeleton line: a plain line compared by its (canonical) text, or a to-do by its key.
struct Skel {
    bool isTodo = false;
    QString key; // canonical raw text, or the to-do's key
    QString raw; // as written, for plain lines

    friend bool operator==(const Skel &a, const Skel &b) { return a.isTodo == b.isTodo && a.key == b.key; }
};

struct Built {
    QList<Skel> skeleton;
    QHash<QString, Todo> todos;
};

bool isIndentChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::optional<Todo> parseTodo(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && isIndentChar(line.at(n)))
        ++n;
    const QString trimmed = TextKit::trimSpacesAndTabs(line);
    bool done = false;
    if (trimmed.startsWith(u"- [ ] "_qs))
        done = false;
    else if (trimmed.left(6).toLower() == u"- [x] "_qs)
        done = true;
    else
        return std::nullopt;
    QString rest = trimmed.mid(6);

    std::optional<QString> state;
    if (rest.contains(kWaiting)) {
        state = kWaiting;
        rest.remove(kWaiting);
    } else if (rest.contains(kDelegated)) {
        state = kDelegated;
        rest.remove(kDelegated);
    }

    std::optional<QString> due;
    if (const auto match = dueRegex().firstMatch(rest)) {
        rest = rest.left(match->start) + rest.mid(match->start + match->length);
        due = TextKit::trimSpacesAndTabs(calendarSignRegex().replaceAll(match->group(0), u"📅 "_qs));
    }
    const QString text = TextKit::trimSpacesAndTabs(spaceRunRegex().replaceAll(rest, u" "_qs));
    if (text.isEmpty())
        return std::nullopt;
    // Canonically equivalent texts compare equal: the fields are kept in one normal form.
    return Todo{TextKit::nfc(line.left(n)),
        done,
        TextKit::nfc(text),
        state,
        due ? std::optional(TextKit::nfc(*due)) : std::nullopt};
}

QList<Parsed> lines(const QString &text)
{
    QList<Parsed> out;
    for (const QString &line : text.split(u'\n'))
        out.append({line, parseTodo(line)});
    return out;
}

QString identity(const QString &text)
{
    QString id = timeLabelRegex().replaceAll(text, QString());
    id.replace(u"  "_qs, u" "_qs);
    id = TextKit::trimSpacesAndTabs(id).toLower();
    id = TextKit::trimSpacesAndTabs(whitespaceRegex().replaceAll(id, u" "_qs));
    return TextKit::nfc(id);
}

QSet<QString> homographs(const QList<const QList<Parsed> *> &versions)
{
    QSet<QString> out;
    for (const QList<Parsed> *version : versions) {
        QHash<QString, int> counts;
        for (const Parsed &line : *version) {
            if (line.todo && ++counts[identity(line.todo->text)] == 2)
                out.insert(identity(line.todo->text));
        }
    }
    return out;
}

Built build(const QList<Parsed> &version, const QSet<QString> &homographSet)
{
    Built built;
    built.skeleton.reserve(version.size());
    for (const Parsed &line : version) {
        if (line.todo) {
            QString key = identity(line.todo->text);
            if (homographSet.contains(key))
                key += kKeySeparator + line.todo->state.value_or(QString()) + kKeySeparator
                    + line.todo->due.value_or(QString());
            if (!built.todos.contains(key)) {
                built.todos.insert(key, *line.todo);
                built.skeleton.append({true, key, QString()});
                continue;
            }
        }
        built.skeleton.append({false, TextKit::nfc(line.raw), line.raw});
    }
    return built;
}

template <typename T> T pick3(const std::optional<T> &b, const T &m, const T &t, bool mineIsNewer)
{
    if (m == t)
        return m;
    if (b) {
        if (m == *b)
            return t;
        if (t == *b)
            return m;
    }
    return mineIsNewer ? m : t;
}

QHash<QString, Todo> mergeTodos(const Built &base, const Built &mine, const Built &theirs, bool mineIsNewer)
{
    QSet<QString> keys;
    for (const Built *v : {&base, &mine, &theirs})
        for (auto it = v->todos.cbegin(); it != v->todos.cend(); ++it)
            keys.insert(it.key());
    QHash<QString, Todo> merged;
    for (const QString &key : keys) {
        const auto find = [&key](const Built &v) -> std::optional<Todo> {
            const auto it = v.todos.constFind(key);
            return it == v.todos.cend() ? std::nullopt : std::optional(*it);
        };
        const std::optional<Todo> b = find(base);
        const std::optional<Todo> m = find(mine);
        const std::optional<Todo> t = find(theirs);
        if (m && !t) {
            merged.insert(key, *m);
        } else if (t && !m) {
            merged.insert(key, *t);
        } else if (!m && !t) {
            merged.insert(key, *b);
        } else {
            Todo out;
            out.indent = pick3(b ? std::optional(b->indent) : std::nullopt, m->indent, t->indent, mineIsNewer);
            if (b)
                out.done = m->done == b->done ? t->done : m->done;
            else
                out.done = m->done || t->done;
            out.text = m->text;
            // "None" is a value of its own here: a missing base has no state and no date.
            using Field = std::optional<QString>;
            const std::optional<Field> baseState(b ? b->state : std::nullopt);
            const std::optional<Field> baseDue(b ? b->due : std::nullopt);
            out.state = pick3(baseState, m->state, t->state, mineIsNewer);
            out.due = pick3(baseDue, m->due, t->due, mineIsNewer);
            merged.insert(key, out);
        }
    }
    return merged;
}

// Skeleton lines as small integers, so the subsequence table compares numbers.
struct Ids {
    QHash<QString, int> plain;
    QHash<QString, int> todo;

    int of(const Skel &line)
    {
        auto &table = line.isTodo ? todo : plain;
        const auto it = table.constFind(line.key);
        if (it != table.cend())
            return *it;
        const int id = int(plain.size() + todo.size());
        table.insert(line.key, id);
        return id;
    }
};

// Base line number to side line number (-1 where unmatched) along the longest common
// subsequence, taking the first matching pair and skipping a base line on ties.
//
// The table of suffix lengths is kept only in a band of diagonals around the one the two
// texts end on. A cell whose edit distance to the end is below the band's half-width has an
// optimal path inside the band, so its value is exact; every cell the walk below reads is at
// most one edit worse than the optimum. The band doubles until the edits found fit it, so the
// map is the one the whole table gives, at a cost that follows the number of changes.
std::vector<int> lcsMap(const std::vector<int> &a, const std::vector<int> &c)
{
    const size_t n = a.size();
    const size_t q = c.size();
    std::vector<int> map(n, -1);
    // A common head matches pair by pair whatever the rest: it needs no table.
    size_t head = 0;
    while (head < n && head < q && a[head] == c[head]) {
        map[head] = int(head);
        ++head;
    }
    const auto end = std::ptrdiff_t(n) - std::ptrdiff_t(q); // the diagonal i - j of the end
    const size_t longest = std::max(n, q) - head;
    constexpr int32_t outside = std::numeric_limits<int32_t>::min() / 2;
    size_t half = std::max<size_t>(64, size_t(std::abs(end)) + 3);
    std::vector<int32_t> table;
    for (;;) {
        const size_t width = 2 * half + 1;
        table.assign((n - head + 1) * width, outside);
        // Column of (i, j) in row i; outside the band when not below `width`.
        const auto column
            = [&](size_t i, size_t j) { return std::ptrdiff_t(j) - (std::ptrdiff_t(i) - end - std::ptrdiff_t(half)); };
        const auto at = [&](size_t i, size_t j) -> int32_t {
            if (i == n || j == q)
                return 0;
            const std::ptrdiff_t col = column(i, j);
            return col < 0 || col >= std::ptrdiff_t(width) ? outside : table[(i - head) * width + size_t(col)];
        };
        for (size_t i = n; i-- > head;) {
            const std::ptrdiff_t low = std::max(std::ptrdiff_t(head), std::ptrdiff_t(i) - end - std::ptrdiff_t(half));
            const std::ptrdiff_t high = std::min(std::ptrdiff_t(q) - 1, std::ptrdiff_t(i) - end + std::ptrdiff_t(half));
            for (std::ptrdiff_t jj = high; jj >= low; --jj) {
                const auto j = size_t(jj);
                table[(i - head) * width + size_t(column(i, j))]
                    = a[i] == c[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        const int32_t common = head < n && head < q ? at(head, head) : 0;
        const size_t edits = (n - head) + (q - head) - 2 * size_t(std::max(common, 0));
        if (edits + 3 > half && half < longest) {
            half *= 2;
            continue;
        }
        size_t i = head;
        size_t j = head;
        while (i < n && j < q) {
            if (a[i] == c[j]) {
                map[i] = int(j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
        return map;
    }
}

struct Chunk {
    bool conflict = false;
    QList<Skel> mine; // the lines of a stable chunk, or mine's side of a conflict
    QList<Skel> theirs;
};

QList<Skel> slice(const QList<Skel> &lines, qsizetype from, qsizetype to)
{
    return to > from ? lines.mid(from, to - from) : QList<Skel>();
}

QList<Chunk> diff3(const Built &base,
    const Built &mine,
    const Built &theirs,
    const std::vector<int> &toMine,
    const std::vector<int> &toTheirs)
{
    const auto touched = [&base](const Built &side, const QString &key) {
        const auto it = side.todos.constFind(key);
        if (it == side.todos.cend())
            return false;
        const auto b = base.todos.constFind(key);
        return b == base.todos.cend() || *b != *it;
    };
    // Only one side changed the passage: its version, unless that drops or rewords a to-do
    // the other side edited.
    const auto oneSided
        = [&](const QList<Skel> &baseRun, const QList<Skel> &changed, const Built &other) -> std::optional<Chunk> {
        if (changed.isEmpty())
            return Chunk{false, changed, {}};
        QSet<QString> kept;
        for (const Skel &line : changed)
            if (line.isTodo)
                kept.insert(line.key);
        for (const Skel &line : baseRun)
            if (line.isTodo && !kept.contains(line.key) && touched(other, line.key))
                return std::nullopt;
        return Chunk{false, changed, {}};
    };

    const qsizetype n = base.skeleton.size();
    QList<Chunk> chunks;
    QList<Skel> run;
    const auto flush = [&] {
        if (!run.isEmpty()) {
            chunks.append({false, run, {}});
            run.clear();
        }
    };
    qsizetype k = 0;
    qsizetype l = 0;
    qsizetype p = 0;
    while (k < n) {
        if (toMine[size_t(k)] == l && toTheirs[size_t(k)] == p) {
            run.append(base.skeleton.at(k));
            ++k;
            ++l;
            ++p;
            continue;
        }
        // A line both sides kept, moved down by lines one side added above it, ends the
        // passage before it (the table holds a case that shows why).
        qsizetype s = k;
        while (s < n && (toMine[size_t(s)] < 0 || toTheirs[size_t(s)] < 0))
            ++s;
        const qsizetype e = s < n ? toMine[size_t(s)] : mine.skeleton.size();
        const qsizetype f = s < n ? toTheirs[size_t(s)] : theirs.skeleton.size();
        const QList<Skel> baseRun = slice(base.skeleton, k, s);
        const QList<Skel> mineRun = slice(mine.skeleton, l, e);
        const QList<Skel> theirsRun = slice(theirs.skeleton, p, f);
        flush();
        l = std::max(l, e);
        p = std::max(p, f);
        k = s;

        std::optional<Chunk> resolved;
        if (mineRun == theirsRun)
            resolved = Chunk{false, mineRun, {}};
        else if (mineRun == baseRun)
            resolved = oneSided(baseRun, theirsRun, mine);
        else if (theirsRun == baseRun)
            resolved = oneSided(baseRun, mineRun, theirs);
        chunks.append(resolved ? *resolved : Chunk{true, mineRun, theirsRun});
    }
    flush();
    const QList<Skel> mineRest = slice(mine.skeleton, l, mine.skeleton.size());
    const QList<Skel> theirsRest = slice(theirs.skeleton, p, theirs.skeleton.size());
    if (mineRest == theirsRest) {
        if (!mineRest.isEmpty())
            chunks.append({false, mineRest, {}});
    } else if (mineRest.isEmpty()) {
        chunks.append({false, theirsRest, {}});
    } else if (theirsRest.isEmpty()) {
        chunks.append({false, mineRest, {}});
    } else {
        chunks.append({true, mineRest, theirsRest});
    }
    return chunks;
}

QString render(const Skel &line, const QHash<QString, Todo> &own, const QHash<QString, Todo> &merged)
{
    if (!line.isTodo)
        return line.raw;
    if (const auto it = own.constFind(line.key); it != own.cend())
        return it->line();
    if (const auto it = merged.constFind(line.key); it != merged.cend())
        return it->line();
    return QString();
}

} // namespace

MarkdownMerge::Result merge(const QString &base, const QString &mine, const QString &theirs, bool mineIsNewer)
{
    const QString baseNfc = TextKit::nfc(base);
    const QString mineNfc = TextKit::nfc(mine);
    const QString theirsNfc = TextKit::nfc(theirs);
    if (mineNfc == theirsNfc)
        return {mine, 0};
    if (baseNfc == mineNfc)
        return {theirs, 0};
    if (baseNfc == theirsNfc)
        return {mine, 0};

    const QList<Parsed> baseLines = lines(base);
    const QList<Parsed> mineLines = lines(mine);
    const QList<Parsed> theirsLines = lines(theirs);
    const QSet<QString> shared = homographs({&baseLines, &mineLines, &theirsLines});
    const Built b = build(baseLines, shared);
    const Built m = build(mineLines, shared);
    const Built t = build(theirsLines, shared);
    const QHash<QString, Todo> merged = mergeTodos(b, m, t, mineIsNewer);

    Ids ids;
    const auto numbered = [&ids](const Built &v) {
        std::vector<int> out;
        out.reserve(size_t(v.skeleton.size()));
        for (const Skel &line : v.skeleton)
            out.push_back(ids.of(line));
        return out;
    };
    const std::vector<int> bn = numbered(b);
    const QList<Chunk> chunks = diff3(b, m, t, lcsMap(bn, numbered(m)), lcsMap(bn, numbered(t)));

    const QHash<QString, Todo> none;
    QStringList out;
    MarkdownMerge::Result result;
    for (const Chunk &chunk : chunks) {
        if (!chunk.conflict) {
            for (const Skel &line : chunk.mine)
                out.append(render(line, none, merged));
            continue;
        }
        ++result.conflicts;
        out.append(
            u"> ⚠️ Conflitto: due versioni di questo passaggio, tenute entrambe. Cancella quella che non vuoi."_qs);
        for (const Skel &line : chunk.mine)
            out.append(render(line, m.todos, merged));
        out.append(u"> ── oppure ──"_qs);
        for (const Skel &line : chunk.theirs)
            out.append(render(line, t.todos, merged));
    }
    result.text = out.join(u'\n');
    return result;
}

} // namespace MarkdownMergeReference
