#include "Core/sync/MarkdownMerge.h"

#include "Core/base/IcuRegex.h"
#include "Core/base/TextKit.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace MarkdownMerge {
namespace {

const QString kWaiting = u"⏳"_qs;
const QString kDelegated = u"📨"_qs;
const QChar kKeySeparator(0x0001);
// The lines around a conflict are written for the user, in the interface language: nothing
// reads them back, as the conflict itself is remembered apart (SyncConflicts).
QString conflictHeader()
{
    return u"> ⚠️ "_qs
        + QCoreApplication::translate("MarkdownMerge",
            "Conflitto: due versioni di questo passaggio, tenute entrambe. Cancella quella che non vuoi.");
}
QString conflictSeparator()
{
    return u"> ── "_qs + QCoreApplication::translate("MarkdownMerge", "oppure") + u" ──"_qs;
}
// How long the alignment may take before the versions are kept whole in one conflict block.
constexpr std::chrono::milliseconds s_budget{1500};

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

// One version's lines, as written and in normal form, with its to-do lines apart.
struct Parsed {
    struct TodoLine {
        qsizetype line;
        Todo todo;
        QString identity; // of the to-do's text
    };
    QStringList raw;
    QStringList canonical;
    std::vector<TodoLine> todos; // in the order of the lines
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

// Below U+0300 every character is in its normal form and composes with nothing before it: most
// lines are, and skip the normaliser.
QString nfc(const QString &text)
{
    const char16_t *at = QStringView(text).utf16();
    const char16_t *const end = at + text.size();
    // In blocks, so that the compiler can take the maximum many characters at a time.
    constexpr qsizetype block = 64;
    for (; end - at >= block; at += block) {
        char16_t top = 0;
        for (qsizetype i = 0; i < block; ++i)
            top = std::max(top, at[i]);
        if (top >= 0x300)
            return TextKit::nfc(text);
    }
    for (; at < end; ++at) {
        if (*at >= 0x300)
            return TextKit::nfc(text);
    }
    return text;
}

// Lower case as Qt gives it, with ASCII done here.
QString lower(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80)
            return text.toLower();
        if (c >= u'A' && c <= u'Z')
            out[i] = QChar(char16_t(c + 0x20));
    }
    return out;
}

bool hasDoubleSpace(QStringView text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u' ' && text[i - 1] == u' ')
            return true;
    }
    return false;
}

bool isIndentChar(QChar c)
{
    return c == u' ' || c == u'\t';
}

// As the kit trims: tabs and every space separator.
bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Whether the line, past its leading spaces, opens with a box: most lines do not, and need no
// further look.
bool opensWithBox(const QString &line)
{
    qsizetype at = 0;
    while (at < line.size() && isTrimmed(line.at(at)))
        ++at;
    if (line.size() - at < 6)
        return false;
    const QChar mark = line.at(at + 3);
    return line.at(at) == u'-' && line.at(at + 1) == u' ' && line.at(at + 2) == u'['
        && (mark == u' ' || mark == u'x' || mark == u'X') && line.at(at + 4) == u']' && line.at(at + 5) == u' ';
}

std::optional<Todo> parseTodo(const QString &line)
{
    if (!opensWithBox(line))
        return std::nullopt;
    qsizetype n = 0;
    while (n < line.size() && isIndentChar(line.at(n)))
        ++n;
    const QString trimmed = TextKit::trimSpacesAndTabs(line);
    // The box is where the trimmed line begins, unless trimming took its closing space.
    if (trimmed.size() < 6)
        return std::nullopt;
    const bool done = trimmed.at(3) != u' ';
    QString rest = trimmed.mid(6);
    // The markers and the calendar sign all lie above U+2000.
    const bool marks = std::any_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.unicode() >= 0x2000; });

    std::optional<QString> state;
    if (!marks) {
    } else if (rest.contains(kWaiting)) {
        state = kWaiting;
        rest.remove(kWaiting);
    } else if (rest.contains(kDelegated)) {
        state = kDelegated;
        rest.remove(kDelegated);
    }

    std::optional<QString> due;
    if (!marks || !rest.contains(u"📅"_qs)) {
    } else if (const auto match = dueRegex().firstMatch(rest)) {
        rest = rest.left(match->start) + rest.mid(match->start + match->length);
        due = TextKit::trimSpacesAndTabs(calendarSignRegex().replaceAll(match->group(0), u"📅 "_qs));
    }
    const QString text
        = TextKit::trimSpacesAndTabs(hasDoubleSpace(rest) ? spaceRunRegex().replaceAll(rest, u" "_qs) : rest);
    if (text.isEmpty())
        return std::nullopt;
    // Canonically equivalent texts compare equal: the fields are kept in one normal form.
    return Todo{nfc(line.left(n)), done, nfc(text), state, due ? std::optional(nfc(*due)) : std::nullopt};
}

// Whether a run of white space other than one plain space may be in the text. Characters that
// are surely no white space to ICU are let through; anything else goes to the regex.
bool mayHaveOtherSpace(const QString &text)
{
    QChar previous;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' ? previous == u' ' : !((u > 0x20 && u < 0x7F) || (u >= 0xA1 && u < 0x1680)))
            return true;
        previous = c;
    }
    return false;
}

QString identity(const QString &text)
{
    QString id = text.contains(u'[') ? timeLabelRegex().replaceAll(text, QString()) : text;
    if (hasDoubleSpace(id))
        id.replace(u"  "_qs, u" "_qs);
    id = lower(TextKit::trimSpacesAndTabs(id));
    if (mayHaveOtherSpace(id))
        id = TextKit::trimSpacesAndTabs(whitespaceRegex().replaceAll(id, u" "_qs));
    return nfc(id);
}

// The lines of `text` without copying them: they live only while merging, inside texts that
// outlive the merge, and the result is assembled into a text of its own.
QStringList splitLines(const QString &text)
{
    QStringList out;
    const QStringView view(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype to = view.indexOf(u'\n', from);
        const qsizetype stop = to < 0 ? view.size() : to;
        out.append(QString::fromRawData(reinterpret_cast<const QChar *>(view.data()) + from, stop - from));
        if (to < 0)
            return out;
        from = to + 1;
    }
}

// `canonical` is the text in its normal form. A line break neither composes nor reorders with
// its neighbours, so its lines are the lines of `text`, each normalised.
Parsed lines(const QString &text, const QString &canonical)
{
    Parsed out;
    out.raw = splitLines(text);
    // Most texts are in normal form already: the normaliser then hands the same text back.
    out.canonical = canonical.constData() == text.constData() ? out.raw : splitLines(canonical);
    if (out.canonical.size() != out.raw.size()) {
        out.canonical.clear();
        for (const QString &line : std::as_const(out.raw))
            out.canonical.append(nfc(line));
    }
    for (qsizetype i = 0; i < out.raw.size(); ++i) {
        if (std::optional<Todo> todo = parseTodo(out.raw.at(i))) {
            QString id = identity(todo->text);
            out.todos.push_back({i, std::move(*todo), std::move(id)});
        }
    }
    return out;
}

QSet<QString> homographs(const QList<const Parsed *> &versions)
{
    QSet<QString> out;
    for (const Parsed *version : versions) {
        QHash<QString, int> counts;
        for (const Parsed::TodoLine &line : version->todos) {
            if (++counts[line.identity] == 2)
                out.insert(line.identity);
        }
    }
    return out;
}

Built build(const Parsed &version, const QSet<QString> &homographSet)
{
    Built built;
    built.skeleton.reserve(version.raw.size());
    auto todo = version.todos.cbegin();
    for (qsizetype i = 0; i < version.raw.size(); ++i) {
        if (todo != version.todos.cend() && todo->line == i) {
            const Parsed::TodoLine &line = *todo++;
            QString key = line.identity;
            if (homographSet.contains(key))
                key += kKeySeparator + line.todo.state.value_or(QString()) + kKeySeparator
                    + line.todo.due.value_or(QString());
            if (!built.todos.contains(key)) {
                built.todos.insert(key, line.todo);
                built.skeleton.append({true, key, QString()});
                continue;
            }
        }
        built.skeleton.append({false, version.canonical.at(i), version.raw.at(i)});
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

// Skeleton lines as small integers, so the alignment compares numbers. A table of its own, open
// and hashing a word at a time: every line of the three versions goes through it.
class Ids
{
public:
    explicit Ids(qsizetype expected)
    {
        size_t size = 64;
        while (size < size_t(expected) * 2)
            size *= 2;
        m_slots.assign(size, -1);
    }

    // The lines must outlive the table.
    int of(const Skel &line)
    {
        const uint64_t hash = hashOf(line);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const int32_t id = m_slots[at];
            if (id < 0)
                return add(line, hash, at);
            const Skel &known = *m_lines[size_t(id)];
            if (m_hashes[size_t(id)] == hash && known.isTodo == line.isTodo && known.key == line.key)
                return id;
        }
    }

private:
    int add(const Skel &line, uint64_t hash, size_t at)
    {
        const auto id = int32_t(m_lines.size());
        m_lines.push_back(&line);
        m_hashes.push_back(hash);
        m_slots[at] = id;
        if (m_lines.size() * 2 > m_slots.size()) {
            m_slots.assign(m_slots.size() * 2, -1);
            const size_t mask = m_slots.size() - 1;
            for (size_t known = 0; known < m_hashes.size(); ++known) {
                size_t slot = m_hashes[known] & mask;
                while (m_slots[slot] >= 0)
                    slot = (slot + 1) & mask;
                m_slots[slot] = int32_t(known);
            }
        }
        return id;
    }

    uint64_t hashOf(const Skel &line) const
    {
        constexpr uint64_t mix = 0xff51afd7ed558ccdULL;
        const char16_t *at = QStringView(line.key).utf16();
        const auto size = size_t(line.key.size());
        uint64_t h = m_seed ^ (uint64_t(size) << 1) ^ uint64_t(line.isTodo);
        size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            uint64_t word;
            std::memcpy(&word, at + i, sizeof word);
            h = (h ^ word) * mix;
            h ^= h >> 32;
        }
        for (; i < size; ++i) {
            h = (h ^ at[i]) * mix;
            h ^= h >> 32;
        }
        return h ^ (h >> 29);
    }

    const uint64_t m_seed = uint64_t(size_t(QHashSeed::globalSeed())) * 0x9e3779b97f4a7c15ULL + 1;
    std::vector<int32_t> m_slots; // ids, -1 where free
    std::vector<const Skel *> m_lines;
    std::vector<uint64_t> m_hashes;
};

// Base line number to side line number (-1 where unmatched) along the longest common
// subsequence, taking the first matching pair and skipping a base line on ties.
//
// Where the lines differ, the walk needs to know which of its two next cells keeps the longer
// common subsequence of what is left: the one with fewer edits to the end. Those counts come
// from the furthest-reaching paths traced back from the end, one round per edit (Myers), so
// the cost follows the number of changes, not the product of the lengths, and the map is the
// one the whole table of suffix lengths gives. Those paths are kept for every count of edits,
// so their memory grows with the square of the changes: past `maxEdits` there is no map.
std::optional<std::vector<int>> exactLcsMap(const std::vector<int> &a, const std::vector<int> &c, int maxEdits)
{
    using Index = std::ptrdiff_t;
    const auto n = Index(a.size());
    const auto q = Index(c.size());
    std::vector<int> map(size_t(n), -1);
    // A common head matches pair by pair whatever the rest.
    Index head = 0;
    while (head < n && head < q && a[size_t(head)] == c[size_t(head)]) {
        map[size_t(head)] = int(head);
        ++head;
    }
    if (head == n || head == q)
        return map;

    const Index end = n - q; // the diagonal i - j of the end
    constexpr int32_t none = std::numeric_limits<int32_t>::max();
    // For d edits, the diagonals end - d, end - d + 2, ..., end + d in turn: on each, the
    // smallest i from which the end is at most d edits away (`none` where no cell is). Next
    // cells differ by one edit, so a diagonal's first such cell lies next to one found for
    // d - 1 on a neighbouring diagonal, or further back along a run of equal lines.
    std::vector<int32_t> reach;
    const auto slot = [end](Index d, Index k) { return size_t(d * (d + 1) / 2 + (k - end + d) / 2); };
    Index edits = 0;
    for (bool found = false; !found; ++edits) {
        const Index d = edits;
        if (d > maxEdits)
            return std::nullopt;
        reach.resize(slot(d + 1, end - d - 1), none);
        for (Index k = end - d; k <= end + d; k += 2) {
            const Index low = std::max(head, head + k); // the diagonal's first and last cells
            const Index high = std::min(n, q + k);
            if (low > high)
                continue;
            Index i = d == 0 ? n : Index(none);
            if (d > 0 && k + 1 <= end + d - 1) {
                // Above the cell (x, x - k - 1), or else right of it.
                if (const Index x = reach[slot(d - 1, k + 1)]; x != none)
                    i = x - 1 >= low ? x - 1 : x;
            }
            if (d > 0 && k - 1 >= end - d + 1) {
                // Left of the cell (x, x - k + 1), or else below it.
                if (const Index x = reach[slot(d - 1, k - 1)]; x != none)
                    i = std::min(i, x - k >= head ? x : x + 1);
            }
            if (i <= high) {
                while (i > head && i - k > head && a[size_t(i - 1)] == c[size_t(i - k - 1)])
                    --i;
            } else {
                i = none;
            }
            if (d >= 2 && std::abs(k - end) <= d - 2)
                i = std::min<Index>(i, reach[slot(d - 2, k)]);
            reach[slot(d, k)] = int32_t(i);
            if (k == 0 && i == head)
                found = true;
        }
    }
    // Edits from (i, j) to the end; past the total, only "more than any found" matters.
    const auto distance = [&](Index i, Index j) {
        const Index k = i - j;
        for (Index d = std::abs(k - end); d < edits; d += 2) {
            if (reach[slot(d, k)] <= i)
                return d;
        }
        return Index(none);
    };
    Index i = head;
    Index j = head;
    while (i < n && j < q) {
        if (a[size_t(i)] == c[size_t(j)]) {
            map[size_t(i)] = int(j);
            ++i;
            ++j;
        } else if (distance(i + 1, j) <= distance(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return map;
}

// A longest common subsequence in linear space (Myers' bisection, as diff-match-patch does it)
// for the alignments too different for the exact walk: the lines each side holds and the
// other does not are left out first, which keeps every common subsequence, and the rest is
// split at a point of an optimal path until only common heads and tails remain. Where it
// differs from the exact walk is only which of several equally long subsequences it takes.
class LinearLcs
{
public:
    using Clock = std::chrono::steady_clock;

    LinearLcs(const std::vector<int> &a, const std::vector<int> &c, Clock::time_point deadline)
        : m_deadline(deadline)
    {
        std::unordered_set<int> inA(a.begin(), a.end());
        std::unordered_set<int> inC(c.begin(), c.end());
        for (size_t i = 0; i < a.size(); ++i) {
            if (inC.contains(a[i])) {
                m_a.push_back(a[i]);
                m_aAt.push_back(int(i));
            }
        }
        for (size_t j = 0; j < c.size(); ++j) {
            if (inA.contains(c[j])) {
                m_c.push_back(c[j]);
                m_cAt.push_back(int(j));
            }
        }
        m_map.assign(a.size(), -1);
    }

    // None when the deadline passed first.
    std::optional<std::vector<int>> run()
    {
        align(0, Index(m_a.size()), 0, Index(m_c.size()));
        if (m_late)
            return std::nullopt;
        return std::move(m_map);
    }

private:
    using Index = std::ptrdiff_t;

    void match(Index i, Index j) { m_map[size_t(m_aAt[size_t(i)])] = m_cAt[size_t(j)]; }

    void align(Index a0, Index a1, Index c0, Index c1)
    {
        while (a0 < a1 && c0 < c1 && m_a[size_t(a0)] == m_c[size_t(c0)])
            match(a0++, c0++);
        while (a0 < a1 && c0 < c1 && m_a[size_t(a1 - 1)] == m_c[size_t(c1 - 1)])
            match(--a1, --c1);
        if (a0 == a1 || c0 == c1 || m_late)
            return;
        if (const std::optional<std::pair<Index, Index>> split = bisect(a0, a1, c0, c1)) {
            align(a0, split->first, c0, split->second);
            align(split->first, a1, split->second, c1);
        }
    }

    // A point on an optimal path, where the paths from both ends meet; none when nothing is
    // common or the deadline passed.
    std::optional<std::pair<Index, Index>> bisect(Index a0, Index a1, Index c0, Index c1)
    {
        const Index n = a1 - a0;
        const Index q = c1 - c0;
        const Index maxD = (n + q + 1) / 2;
        const Index offset = maxD;
        const Index length = 2 * maxD + 2;
        std::vector<Index> forward(size_t(length), -1);
        std::vector<Index> backward(size_t(length), -1);
        forward[size_t(offset + 1)] = 0;
        backward[size_t(offset + 1)] = 0;
        const Index delta = n - q;
        const bool front = delta % 2 != 0;
        Index k1start = 0;
        Index k1end = 0;
        Index k2start = 0;
        Index k2end = 0;
        const int *a = m_a.data() + a0;
        const int *c = m_c.data() + c0;
        for (Index d = 0; d < maxD; ++d) {
            if ((d & 63) == 0 && Clock::now() > m_deadline) {
                m_late = true;
                return std::nullopt;
            }
            for (Index k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const Index at = offset + k1;
                Index x1 = k1 == -d || (k1 != d && forward[size_t(at - 1)] < forward[size_t(at + 1)])
                    ? forward[size_t(at + 1)]
                    : forward[size_t(at - 1)] + 1;
                Index y1 = x1 - k1;
                while (x1 < n && y1 < q && a[x1] == c[y1]) {
                    ++x1;
                    ++y1;
                }
                forward[size_t(at)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > q) {
                    k1start += 2;
                } else if (front) {
                    const Index other = offset + delta - k1;
                    if (other >= 0 && other < length && backward[size_t(other)] != -1
                        && x1 >= n - backward[size_t(other)])
                        return std::pair(a0 + x1, c0 + y1);
                }
            }
            for (Index k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const Index at = offset + k2;
                Index x2 = k2 == -d || (k2 != d && backward[size_t(at - 1)] < backward[size_t(at + 1)])
                    ? backward[size_t(at + 1)]
                    : backward[size_t(at - 1)] + 1;
                Index y2 = x2 - k2;
                while (x2 < n && y2 < q && a[n - x2 - 1] == c[q - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                backward[size_t(at)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > q) {
                    k2start += 2;
                } else if (!front) {
                    const Index other = offset + delta - k2;
                    if (other >= 0 && other < length && forward[size_t(other)] != -1) {
                        const Index x1 = forward[size_t(other)];
                        const Index y1 = offset + x1 - other;
                        if (x1 >= n - x2)
                            return std::pair(a0 + x1, c0 + y1);
                    }
                }
            }
        }
        return std::nullopt;
    }

    Clock::time_point m_deadline;
    bool m_late = false;
    std::vector<int> m_a; // the lines the other version holds too, and where they stand
    std::vector<int> m_aAt;
    std::vector<int> m_c;
    std::vector<int> m_cAt;
    std::vector<int> m_map;
};

// Past this many edits between two versions, the exact walk would keep tens of megabytes of
// paths, and more with each further edit: such versions are aligned in linear space instead.
constexpr int s_exactEdits = 1024;

// At least how many edits lie between the versions: the lines of one that the other cannot
// match, as many times as it lacks them.
qsizetype leastEdits(const std::vector<int> &a, const std::vector<int> &c)
{
    std::unordered_map<int, qsizetype> balance;
    for (const int line : a)
        ++balance[line];
    for (const int line : c)
        --balance[line];
    qsizetype edits = 0;
    for (const auto &[line, count] : balance)
        edits += std::abs(count);
    return edits;
}

std::optional<std::vector<int>> lcsMap(
    const std::vector<int> &a, const std::vector<int> &c, std::chrono::steady_clock::time_point deadline)
{
    if (leastEdits(a, c) <= s_exactEdits) {
        if (std::optional<std::vector<int>> exact = exactLcsMap(a, c, s_exactEdits))
            return exact;
    }
    return LinearLcs(a, c, deadline).run();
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
        // The next line both sides kept may be this one, moved down by lines one side added
        // above it: the passage is then only those lines, and the line itself stays stable.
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

// The lines joined by line breaks, as QStringList::join gives them, in one allocation and one
// copy of each line.
QString joined(const QStringList &lines)
{
    qsizetype size = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QString &line : lines)
        size += line.size();
    if (size == 0)
        return QString();
    QString out(size, Qt::Uninitialized);
    QChar *at = out.data();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *at++ = u'\n';
        at = std::copy(lines.at(i).cbegin(), lines.at(i).cend(), at);
    }
    return out;
}

} // namespace

Result merge(const QString &base, const QString &mine, const QString &theirs, bool mineIsNewer)
{
    return merge(base, mine, theirs, mineIsNewer, s_budget);
}

Result merge(
    const QString &base, const QString &mine, const QString &theirs, bool mineIsNewer, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const QString baseNfc = nfc(base);
    const QString mineNfc = nfc(mine);
    const QString theirsNfc = nfc(theirs);
    if (mineNfc == theirsNfc)
        return {mine, 0};
    if (baseNfc == mineNfc)
        return {theirs, 0};
    if (baseNfc == theirsNfc)
        return {mine, 0};

    const Parsed baseLines = lines(base, baseNfc);
    const Parsed mineLines = lines(mine, mineNfc);
    const Parsed theirsLines = lines(theirs, theirsNfc);
    const QSet<QString> shared = homographs({&baseLines, &mineLines, &theirsLines});
    const Built b = build(baseLines, shared);
    const Built m = build(mineLines, shared);
    const Built t = build(theirsLines, shared);
    const QHash<QString, Todo> merged = mergeTodos(b, m, t, mineIsNewer);

    // Most lines of the sides are lines of the base.
    Ids ids(std::max({b.skeleton.size(), m.skeleton.size(), t.skeleton.size()}) + 64);
    const auto numbered = [&ids](const Built &v) {
        std::vector<int> out;
        out.reserve(size_t(v.skeleton.size()));
        for (const Skel &line : v.skeleton)
            out.push_back(ids.of(line));
        return out;
    };
    const std::vector<int> bn = numbered(b);
    std::optional<std::vector<int>> toMine = lcsMap(bn, numbered(m), deadline);
    std::optional<std::vector<int>> toTheirs = toMine ? lcsMap(bn, numbered(t), deadline) : std::nullopt;
    // Versions too different to align in time: both are kept whole, as one passage.
    if (!toMine || !toTheirs)
        return {joined(QStringList{conflictHeader(), mine, conflictSeparator(), theirs}), 1};
    const QList<Chunk> chunks = diff3(b, m, t, *toMine, *toTheirs);

    const QHash<QString, Todo> none;
    QStringList out;
    Result result;
    for (const Chunk &chunk : chunks) {
        if (!chunk.conflict) {
            for (const Skel &line : chunk.mine)
                out.append(render(line, none, merged));
            continue;
        }
        ++result.conflicts;
        out.append(conflictHeader());
        for (const Skel &line : chunk.mine)
            out.append(render(line, m.todos, merged));
        out.append(conflictSeparator());
        for (const Skel &line : chunk.theirs)
            out.append(render(line, t.todos, merged));
    }
    result.text = joined(out);
    return result;
}

} // namespace MarkdownMerge
