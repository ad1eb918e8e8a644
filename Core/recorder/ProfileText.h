#pragma once

#include <QString>

// The user's profile as the AI prompts of the recording session use it.
class ProfileText
{
public:
    virtual ~ProfileText() = default;

    // An Italian paragraph about the user (name, role and company, activity, words to avoid),
    // asking the model to address the user by name when `addressByName`; empty when the profile
    // gives nothing.
    [[nodiscard]] virtual QString aiContext(bool addressByName) const = 0;
};
