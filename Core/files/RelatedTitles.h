#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

// How strongly two meetings are related, judged from their titles alone. Generic words
// are dropped; words that look like names (proper names, acronyms, project words) weigh more.
// Pure and safe on any thread.
namespace RelatedTitles {

struct Score {
    int strong = 0; // shared tokens that are strong
    int total = 0; // shared tokens

    friend auto operator<=>(const Score &, const Score &) = default;
};

// The 52 lower-case generic words, compared with lower-cased words.
[[nodiscard]] const QSet<QString> &stopwords();

// The title split at every character that is not a letter, mark or digit; empty pieces dropped.
[[nodiscard]] QStringList words(const QString &text);

// Content words (at least 3 characters, not a stopword) lower-cased, plus the pair tokens of
// neighbouring content words.
[[nodiscard]] QSet<QString> tokens(const QString &title);
// Acronyms, and capitalised later words of titles that are not in title case, plus their pairs.
[[nodiscard]] QSet<QString> strong(const QString &title);
// The lower-cased words of every project name, stopwords removed (no length limit).
[[nodiscard]] QSet<QString> projectWords(const QStringList &projects);

// None when the titles share no token, or share only one ordinary word. Symmetric.
[[nodiscard]] std::optional<Score> score(const QString &a, const QString &b, const QSet<QString> &projectWords);

// A title's tokens and strong words, made once to score it against many titles.
struct Prepared {
    QSet<QString> tokens;
    QSet<QString> strong;
};
[[nodiscard]] Prepared prepare(const QString &title);
// The same as score(a, b, projectWords), with `a` prepared.
[[nodiscard]] std::optional<Score> score(const Prepared &a, const QString &b, const QSet<QString> &projectWords);

} // namespace RelatedTitles
