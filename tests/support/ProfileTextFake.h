#pragma once

#include "Core/recorder/ProfileText.h"

// A profile paragraph the test chooses; remembers how it was asked.
class ProfileTextFake final : public ProfileText
{
public:
    QString aiContext(bool addressByName) const override
    {
        lastAddressByName = addressByName;
        return text;
    }

    QString text;
    mutable bool lastAddressByName = false;
};
