/*
 * Compares, measures, cuts and trims text by Unicode rules, mostly through ICU. Folding chains
 * decomposition, mark removal and case folding, so that texts differing only in accents or case
 * become equal. Counting and cutting share one walk over grapheme boundaries, which are UTF-16
 * offsets and so can index a QString directly. The walk uses a break iterator kept per thread. ICU
 * errors are not reported to callers: normalisation and case folding fall back to the input text
 * or to Qt's own folding.
 */
#include "Core/base/TextKit.h"

#include "Core/base/IcuStrings.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <memory>
#include <vector>

namespace {

// Only non-spacing marks count; spacing and enclosing marks belong to other categories and stay in
// the text.
bool isMark(UChar32 c)
{
    return u_charType(c) == U_NON_SPACING_MARK;
}

// Removes only marks that stand as their own code points, so a precomposed "é" passes unchanged
// unless the text was decomposed first.
QString withoutMarks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    const int32_t n = int32_t(text.size());
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(p, i, n, c);
        // Copies one or two units, so a surrogate pair is kept or dropped whole.
        if (!isMark(c))
            out.append(text.constData() + start, i - start);
    }
    return out;
}

bool hasMark(const QString &text)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    const int32_t n = int32_t(text.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(p, i, n, c);
        if (isMark(c))
            return true;
    }
    return false;
}

QString normalized(const QString &text, const icu::Normalizer2 *normalizer)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!normalizer)
        return text;
    const icu::UnicodeString source = IcuStrings::alias(text);
    // Text already in the wanted form is returned as it is, without building a new string.
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return text;
    // A failed check leaves an error in status, and ICU functions do nothing when handed one, so
    // it is cleared before normalising.
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = normalizer->normalize(source, status);
    return U_SUCCESS(status) ? IcuStrings::toQString(result) : text;
}

QString caseFolded(const QString &text)
{
    const auto *src = reinterpret_cast<const char16_t *>(text.constData());
    const int32_t n = int32_t(text.size());
    // Full folding can lengthen a text ("ß" → "ss"): measure first when the guess is short.
    QString out(n + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<char16_t *>(out.data()),
        int32_t(out.size()),
        src,
        n,
        U_FOLD_CASE_DEFAULT,
        &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length needed. Twenty "ß" get a guess of 36 units but
        // need 40, so the second pass runs with exactly 40.
        out.resize(length);
        status = U_ZERO_ERROR;
        length = u_strFoldCase(reinterpret_cast<char16_t *>(out.data()),
            int32_t(out.size()),
            src,
            n,
            U_FOLD_CASE_DEFAULT,
            &status);
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return text.toCaseFolded();
    // Cuts off the unused part of the guessed buffer.
    out.resize(length);
    return out;
}

// One character break iterator per thread: ICU break iterators are not shareable across threads.
icu::BreakIterator *graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation leaves null for the rest of the thread's life, as the initialiser runs
        // once; forEachGraphemeEnd handles that case.
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

// Calls `step(boundary)` for every grapheme boundary after the start until it returns false.
template <typename Step> void forEachGraphemeEnd(const QString &text, Step step)
{
    icu::BreakIterator *iterator = graphemeIterator();
    const auto *p = reinterpret_cast<const char16_t *>(text.constData());
    const int32_t n = int32_t(text.size());
    // Without an iterator each code point counts as a grapheme, so a base letter and its combining
    // mark are then separate, but surrogate pairs still hold together.
    if (!iterator) {
        for (int32_t i = 0; i < n;) {
            UChar32 c;
            U16_NEXT(p, i, n, c);
            if (!step(i))
                return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText *ut = utext_openUChars(nullptr, p, n, &status);
    if (U_FAILURE(status))
        return;
    // The iterator keeps a shallow clone of `ut`; it is given new text before every use.
    iterator->setText(ut, status);
    if (U_SUCCESS(status)) {
        // first() rests on offset 0, which is not reported. "e" + U+0301 + "x" reports 2 and 3; an
        // empty text reports nothing.
        iterator->first();
        for (int32_t b = iterator->next(); b != icu::BreakIterator::DONE; b = iterator->next()) {
            if (!step(b))
                break;
        }
    }
    utext_close(ut);
}

bool isSpaceOrTab(char16_t c)
{
    // Tab is a control character, not a space separator, so it is named apart. The category also
    // takes in the no-break space, but not the zero-width space U+200B.
    return c == u'\t' || QChar::category(char32_t(c)) == QChar::Separator_Space;
}

bool isSpaceOrNewline(char16_t c)
{
    // The range 0x0A to 0x0D covers line feed, vertical tab, form feed and carriage return; the
    // rest are next line and the line and paragraph separators.
    return isSpaceOrTab(c) || (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Testing single UTF-16 units is enough here: the characters both predicates accept lie in the
// basic plane, and half a surrogate pair matches neither. In a text of matches only, begin meets
// end and the result is empty.
template <typename Pred> QString trimmedBy(const QString &text, Pred pred)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && pred(text.at(begin).unicode()))
        ++begin;
    while (end > begin && pred(text.at(end - 1).unicode()))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

} // namespace

namespace TextKit {

// Decomposition has to come first: "É" becomes "E" plus U+0301, the mark is dropped, and folding
// leaves "e".
QString fold(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const QString decomposed = normalized(text, icu::Normalizer2::getNFDInstance(status));
    QString folded = caseFolded(withoutMarks(decomposed));
    // Folding can bring back a mark (a few letters fold to a base plus a combining mark).
    if (hasMark(folded))
        folded = withoutMarks(normalized(folded, icu::Normalizer2::getNFDInstance(status)));
    return folded;
}

bool foldedEquals(const QString &a, const QString &b)
{
    return fold(a) == fold(b);
}

QString nfc(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    return normalized(text, icu::Normalizer2::getNFCInstance(status));
}

int graphemeCount(const QString &text)
{
    int count = 0;
    forEachGraphemeEnd(text, [&count](int32_t) {
        ++count;
        return true;
    });
    return count;
}

QString graphemePrefix(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    int seen = 0;
    // Starts at the full length, so a text with fewer than count graphemes comes back whole.
    int32_t cut = int32_t(text.size());
    forEachGraphemeEnd(text, [&](int32_t boundary) {
        if (++seen == count) {
            cut = boundary;
            // Ends the walk at the cut, so the rest of a long text is not scanned.
            return false;
        }
        return true;
    });
    return cut >= text.size() ? text : text.left(cut);
}

QString graphemeSuffix(const QString &text, int count)
{
    // The index below relies on this: a count of 0 would read one past the last end.
    if (count <= 0)
        return QString();
    std::vector<int32_t> ends;
    forEachGraphemeEnd(text, [&ends](int32_t boundary) {
        ends.push_back(boundary);
        return true;
    });
    // Also covers an empty text, and keeps the index below from dropping under zero.
    if (size_t(count) >= ends.size())
        return text;
    // The suffix starts at the end of the cluster that precedes its first one.
    return text.mid(ends[ends.size() - size_t(count) - 1]);
}

QString trimSpacesAndTabs(const QString &text)
{
    return trimmedBy(text, isSpaceOrTab);
}

QString trimWhitespaceAndNewlines(const QString &text)
{
    return trimmedBy(text, isSpaceOrNewline);
}

// An empty text counts as blank, since the loop finds nothing to object to.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!isSpaceOrNewline(c.unicode()))
            return false;
    }
    return true;
}

} // namespace TextKit
