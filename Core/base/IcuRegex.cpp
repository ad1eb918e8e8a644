/*
 * Compiles a pattern once through ICU and runs it over QStrings to test, search, collect matches
 * and replace. make() is the way in and yields no object when ICU rejects the pattern. Each query
 * aliases the subject, gets its own matcher from matcherFor() and works on that; the searches hand
 * the matcher to matchFrom(), which copies out groups and offsets. The alias must outlive the
 * matcher, which refers to it and does not copy it.
 */
#include "Core/base/IcuRegex.h"

#include "Core/base/IcuStrings.h"

#include <unicode/regex.h>

// A compiled RegexPattern is immutable and safe to share between threads; every call
// makes its own matcher, so one IcuRegex can be used from several threads at once.
struct IcuRegex::Impl {
    std::shared_ptr<const icu::RegexPattern> compiled;
    QString source;
};

namespace {

// Null when ICU cannot set up a matcher, which the callers turn into their no-match result. The
// matcher keeps a reference to `subject`, so a temporary passed here would leave it dangling.
std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::RegexPattern &pattern, const icu::UnicodeString &subject)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
    if (U_FAILURE(status))
        return nullptr;
    return matcher;
}

// Needs a matcher whose last find succeeded and the same subject it ran on, since ICU's offsets
// index straight into the QString. For (a)|(b) on "xb" the groups are "b", null, "b", the starts
// 1, -1, 1, and the match has start 1 and length 1.
IcuRegex::Match matchFrom(icu::RegexMatcher &matcher, const QString &subject)
{
    IcuRegex::Match match;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = matcher.groupCount();
    match.groups.reserve(groups + 1);
    match.groupStarts.reserve(groups + 1);
    for (int32_t i = 0; i <= groups; ++i) {
        const int32_t start = matcher.start(i, status);
        const int32_t end = matcher.end(i, status);
        if (U_FAILURE(status) || start < 0) {
            // ICU calls do nothing once the status holds an error, so without this reset one
            // failing group would make all later ones look unmatched.
            status = U_ZERO_ERROR;
            match.groups.append(QString());
            match.groupStarts.append(-1);
            continue;
        }
        // A matched empty group is an empty, not a null, text.
        QString text = subject.mid(start, end - start);
        if (text.isNull())
            text = QStringLiteral("");
        match.groups.append(text);
        match.groupStarts.append(start);
    }
    match.start = match.groupStarts.value(0, -1);
    match.length = int(match.groups.value(0).size());
    return match;
}

} // namespace

std::optional<IcuRegex> IcuRegex::make(const QString &pattern, int flags)
{
    uint32_t icuFlags = 0;
    if (flags & caseInsensitive)
        icuFlags |= UREGEX_CASE_INSENSITIVE;
    if (flags & multiline)
        icuFlags |= UREGEX_MULTILINE;
    if (flags & dotAll)
        icuFlags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(IcuStrings::copy(pattern), icuFlags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    return IcuRegex(std::make_unique<Impl>(Impl{std::move(compiled), pattern}));
}

IcuRegex::IcuRegex(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

// The copy gets its own Impl but shares the compiled pattern, so copying compiles nothing. A
// moved-from source has no Impl, and neither has its copy.
IcuRegex::IcuRegex(const IcuRegex &other)
    : d(other.d ? std::make_unique<Impl>(*other.d) : nullptr)
{
}

IcuRegex &IcuRegex::operator=(const IcuRegex &other)
{
    if (this != &other)
        d = other.d ? std::make_unique<Impl>(*other.d) : nullptr;
    return *this;
}

IcuRegex::IcuRegex(IcuRegex &&) noexcept = default;
IcuRegex &IcuRegex::operator=(IcuRegex &&) noexcept = default;
IcuRegex::~IcuRegex() = default;

bool IcuRegex::matches(const QString &subject) const
{
    if (!d)
        return false;
    const icu::UnicodeString text = IcuStrings::alias(subject);
    auto matcher = matcherFor(*d->compiled, text);
    UErrorCode status = U_ZERO_ERROR;
    return matcher && matcher->matches(status) && U_SUCCESS(status);
}

bool IcuRegex::contains(const QString &subject) const
{
    if (!d)
        return false;
    const icu::UnicodeString text = IcuStrings::alias(subject);
    auto matcher = matcherFor(*d->compiled, text);
    return matcher && matcher->find();
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString &subject, int from) const
{
    // `from` may equal the size: an empty match can still be found there.
    if (!d || from < 0 || from > subject.size())
        return std::nullopt;
    const icu::UnicodeString text = IcuStrings::alias(subject);
    auto matcher = matcherFor(*d->compiled, text);
    if (!matcher)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(from, status) || U_FAILURE(status))
        return std::nullopt;
    return matchFrom(*matcher, subject);
}

// Matches come left to right without overlap: \d+ on "a12b3" gives starts 1 and 4 with lengths 2
// and 1.
QList<IcuRegex::Match> IcuRegex::allMatches(const QString &subject) const
{
    QList<Match> out;
    if (!d)
        return out;
    const icu::UnicodeString text = IcuStrings::alias(subject);
    auto matcher = matcherFor(*d->compiled, text);
    if (!matcher)
        return out;
    // find() steps past empty matches by itself.
    while (matcher->find())
        out.append(matchFrom(*matcher, subject));
    return out;
}

QString IcuRegex::replaceAll(const QString &subject, const QString &replacement) const
{
    // Without a pattern the subject comes back unchanged, as it does on the failures below.
    if (!d)
        return subject;
    const icu::UnicodeString text = IcuStrings::alias(subject);
    auto matcher = matcherFor(*d->compiled, text);
    if (!matcher)
        return subject;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = matcher->replaceAll(IcuStrings::copy(replacement), status);
    // A replacement that names a missing group leaves the subject as it was.
    if (U_FAILURE(status))
        return subject;
    return IcuStrings::toQString(result);
}

QString IcuRegex::pattern() const
{
    return d ? d->source : QString();
}
