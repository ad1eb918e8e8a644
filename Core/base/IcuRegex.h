#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Regular expressions run by ICU, so the system's patterns match as written
// (\w, \b and \d are Unicode-aware). Offsets are UTF-16 indices into the subject.
class IcuRegex
{
public:
    enum Flag {
        none = 0,
        caseInsensitive = 1,
        multiline = 2, // ^ and $ at line ends
        dotAll = 4,
    };

    struct Match {
        int start = -1;
        int length = 0;
        QList<QString> groups; // index 0 is the whole match; an unmatched group is a null QString
        QList<int> groupStarts; // -1 for an unmatched group

        QString group(int i) const { return i < groups.size() ? groups[i] : QString(); }
    };

    // None when the pattern does not compile.
    static std::optional<IcuRegex> make(const QString &pattern, int flags = none);

    IcuRegex(const IcuRegex &other);
    IcuRegex &operator=(const IcuRegex &other);
    IcuRegex(IcuRegex &&) noexcept;
    IcuRegex &operator=(IcuRegex &&) noexcept;
    ~IcuRegex();

    bool matches(const QString &subject) const; // the whole subject matches
    bool contains(const QString &subject) const; // a match anywhere
    std::optional<Match> firstMatch(const QString &subject, int from = 0) const;
    QList<Match> allMatches(const QString &subject) const;
    // ICU replacement syntax: $1 for a group, \$ for a dollar.
    QString replaceAll(const QString &subject, const QString &replacement) const;

    QString pattern() const;

private:
    struct Impl;
    explicit IcuRegex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
