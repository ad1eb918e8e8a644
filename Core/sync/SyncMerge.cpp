#include "Core/sync/SyncMerge.h"

#include "Core/base/IcuStrings.h"
#include "Core/base/UiLanguage.h"

#include <QByteArray>
#include <QHash>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The interface language's collation, case ignored (accents count), as project names sort.
const icu::Collator *collator()
{
    thread_local const std::unique_ptr<icu::Collator> instance = [] {
        const char *locale = UiLanguage::resolvedCode() == u"en" ? "en_US" : "it_IT";
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(locale), status));
        if (U_FAILURE(status))
            return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        return made;
    }();
    return instance.get();
}

QByteArray sortKey(const icu::Collator *c, const QString &text)
{
    if (!c)
        return text.toCaseFolded().toUtf8();
    const icu::UnicodeString source = IcuStrings::alias(text);
    // Most keys fit here: one allocation of the key's own size, not a buffer grown to fit.
    uint8_t buffer[128];
    const int32_t length = c->getSortKey(source, buffer, int32_t(sizeof buffer));
    if (length <= 0)
        return {};
    if (size_t(length) <= sizeof buffer)
        return QByteArray(reinterpret_cast<const char *>(buffer), length);
    QByteArray key(length, Qt::Uninitialized);
    (void)c->getSortKey(source, reinterpret_cast<uint8_t *>(key.data()), length);
    return key;
}

// The next code point from `i`, as QString::toUcs4() gives it: a lone surrogate reads as U+FFFD.
char32_t nextCodePoint(const QString &s, qsizetype &i)
{
    const char16_t unit = s[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(unit, s[i++].unicode());
    return QChar::isSurrogate(unit) ? char32_t(QChar::ReplacementCharacter) : char32_t(unit);
}

// By Unicode scalar values: UTF-16 order puts U+E000–U+FFFF after the surrogates' planes.
int codePointCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t l = nextCodePoint(a, i);
        const char32_t r = nextCodePoint(b, j);
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (i == a.size())
        return j == b.size() ? 0 : -1;
    return 1;
}

// The terms in collation order, then by code point; the strings are copied once, into the list.
QStringList sortedCopies(const std::vector<const QString *> &terms)
{
    // One sort key per term: comparing keys is a byte compare, so 10,000 terms sort in a few
    // milliseconds where a collator call per comparison would not.
    const icu::Collator *c = collator();
    struct Keyed {
        quint64 head = 0;
        QByteArray key;
        const QString *term = nullptr;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(terms.size());
    for (const QString *term : terms)
        keyed.push_back({0, sortKey(c, *term), term});

    // Terms often share their start ("Cliente …"): the eight key bytes after what all keys
    // share decide most comparisons as one integer. Zeros past a key's end keep the order of
    // the full compare, a shorter key first; equal heads fall back to it.
    qsizetype shared = keyed.empty() ? 0 : keyed.front().key.size();
    for (const Keyed &k : keyed) {
        const qsizetype n = std::min(shared, k.key.size());
        const QByteArray &first = keyed.front().key;
        shared = std::mismatch(k.key.cbegin(), k.key.cbegin() + n, first.cbegin()).first - k.key.cbegin();
    }
    for (Keyed &k : keyed) {
        const char *key = k.key.constData();
        const qsizetype size = k.key.size();
        for (qsizetype at = shared; at < shared + 8; ++at)
            k.head = (k.head << 8) | (at < size ? quint64(uchar(key[at])) : 0);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const qsizetype n = std::min(a.key.size(), b.key.size());
        int loose = n > 0 ? std::memcmp(a.key.constData(), b.key.constData(), size_t(n)) : 0;
        if (loose == 0)
            loose = a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
        if (loose != 0)
            return loose < 0;
        return codePointCompare(*a.term, *b.term) < 0;
    });
    QStringList out;
    out.reserve(qsizetype(keyed.size()));
    for (const Keyed &k : keyed)
        out.append(*k.term);
    return out;
}

} // namespace

namespace SyncMerge {

Outcome<QStringList> terms(const std::optional<QStringList> &base, const QStringList &mine, const QStringList &theirs)
{
    // Where each entry appears, in one open-addressed table of the lists' own strings in place
    // of a set per side: no copy, and one probe sequence per entry.
    enum : quint8 { inMine = 1, inTheirs = 2, inBase = 4, inBoth = inMine | inTheirs };
    struct Seen {
        const QString *entry;
        quint32 hash;
        quint8 where;
    };
    const size_t most = size_t(mine.size()) + size_t(theirs.size());
    std::vector<Seen> seen;
    seen.reserve(most);
    size_t capacity = 16;
    while (capacity < most + most / 2)
        capacity <<= 1;
    std::vector<qint32> table(capacity, -1);
    const size_t mask = capacity - 1;
    // The process's random seed, as QHash takes: terms from elsewhere cannot pile up in one run.
    const size_t seed = QHashSeed::globalSeed();
    const auto slotOf = [&](const QString &entry, quint32 hash) -> qint32 & {
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            qint32 &slot = table[i];
            if (slot < 0 || (seen[size_t(slot)].hash == hash && *seen[size_t(slot)].entry == entry))
                return slot;
        }
    };
    const auto mark = [&](const QString &entry, quint8 side) {
        const auto hash = quint32(qHash(entry, seed));
        qint32 &slot = slotOf(entry, hash);
        if (slot < 0) {
            slot = qint32(seen.size());
            seen.push_back({&entry, hash, 0});
        }
        seen[size_t(slot)].where |= side;
    };
    for (const QString &entry : mine)
        mark(entry, inMine);
    for (const QString &entry : theirs)
        mark(entry, inTheirs);
    if (base) {
        for (const QString &entry : *base) {
            if (const qint32 slot = slotOf(entry, quint32(qHash(entry, seed))); slot >= 0)
                seen[size_t(slot)].where |= inBase;
        }
    }
    std::vector<const QString *> result;
    result.reserve(seen.size());
    bool needsUpload = false;
    for (const Seen &s : seen) {
        // Removed on one side since the base: gone.
        const bool kept = !(s.where & inBase) || (s.where & inBoth) == inBoth;
        if (kept)
            result.push_back(s.entry);
        if (kept != bool(s.where & inTheirs))
            needsUpload = true;
    }
    return {sortedCopies(result), needsUpload};
}

QStringList sorted(QStringList terms)
{
    std::vector<const QString *> entries;
    entries.reserve(size_t(terms.size()));
    for (const QString &term : std::as_const(terms))
        entries.push_back(&term);
    return sortedCopies(entries);
}

} // namespace SyncMerge
