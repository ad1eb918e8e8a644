#include "Core/sync/SyncMerge.h"

#include "Core/base/IcuStrings.h"
#include "Core/base/UiLanguage.h"

#include <QByteArray>
#include <QSet>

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
    QByteArray key(64, Qt::Uninitialized);
    int32_t length = c->getSortKey(source, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = c->getSortKey(source, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(std::max<int32_t>(length, 0));
    return key;
}

// By Unicode scalar values: UTF-16 order puts U+E000–U+FFFF after the surrogates' planes.
int codePointCompare(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

} // namespace

namespace SyncMerge {

Outcome<QStringList> terms(const std::optional<QStringList> &base, const QStringList &mine, const QStringList &theirs)
{
    const QSet<QString> m(mine.begin(), mine.end());
    const QSet<QString> t(theirs.begin(), theirs.end());
    QSet<QString> result = m;
    result.unite(t);
    if (base) {
        for (const QString &entry : *base) {
            if (!t.contains(entry) || !m.contains(entry))
                result.remove(entry);
        }
    }
    const bool needsUpload = result != t;
    return {sorted(QStringList(result.begin(), result.end())), needsUpload};
}

QStringList sorted(QStringList terms)
{
    // One sort key per term: comparing keys is a byte compare, so 10,000 terms sort in a few
    // milliseconds where a collator call per comparison would not.
    const icu::Collator *c = collator();
    struct Keyed {
        QByteArray key;
        QString term;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(terms.size()));
    for (QString &term : terms)
        keyed.push_back({sortKey(c, term), std::move(term)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const qsizetype n = std::min(a.key.size(), b.key.size());
        int loose = n > 0 ? std::memcmp(a.key.constData(), b.key.constData(), size_t(n)) : 0;
        if (loose == 0)
            loose = a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
        if (loose != 0)
            return loose < 0;
        return codePointCompare(a.term, b.term) < 0;
    });
    QStringList out;
    out.reserve(qsizetype(keyed.size()));
    for (Keyed &k : keyed)
        out.append(std::move(k.term));
    return out;
}

} // namespace SyncMerge
