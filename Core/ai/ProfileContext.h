#pragma once

#include <QString>

// What the AI is told about the user, as the user's profile gives it.
class ProfileContext
{
public:
    virtual ~ProfileContext() = default;

    // Empty when the profile holds nothing worth telling. `addressByName`: the reply may
    // address the user by name.
    [[nodiscard]] virtual QString aiContext(bool addressByName) const = 0;
};
