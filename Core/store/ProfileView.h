#pragma once

#include <QString>

// The user's own profile, as far as the library uses it.
class ProfileView
{
public:
    virtual ~ProfileView() = default;

    virtual QString name() const = 0; // empty when not set
    // Folded comparison with the name, its first word or an alias.
    virtual bool matchesMe(const QString &person) const = 0;
};
