#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

template <typename E> struct RawCase {
    E value{};
    QStringView raw;
};

// An enumeration's raw texts, the form that settings and stored files keep. The cases are
// listed once, in their order; both conversions read that list. Make one with rawEnum<E>(…).
template <typename E, std::size_t N> class RawEnum
{
public:
    constexpr explicit RawEnum(const RawCase<E> (&cases)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            m_cases[i] = cases[i];
    }

    [[nodiscard]] QString raw(E value) const
    {
        for (const RawCase<E> &c : m_cases) {
            if (c.value == value)
                return c.raw.toString();
        }
        return {};
    }

    // Exact, case-sensitive match; none for any other text.
    [[nodiscard]] std::optional<E> fromRaw(QStringView raw) const
    {
        for (const RawCase<E> &c : m_cases) {
            if (c.raw == raw)
                return c.value;
        }
        return std::nullopt;
    }

    [[nodiscard]] QList<E> allCases() const
    {
        QList<E> all;
        all.reserve(qsizetype(N));
        for (const RawCase<E> &c : m_cases)
            all.append(c.value);
        return all;
    }

private:
    std::array<RawCase<E>, N> m_cases{};
};

template <typename E, std::size_t N> [[nodiscard]] constexpr RawEnum<E, N> rawEnum(const RawCase<E> (&cases)[N])
{
    return RawEnum<E, N>(cases);
}
