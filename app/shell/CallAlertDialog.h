#pragma once

#include "Core/services/CallAlert.h"

// The detected-call question as a desktop message box brought to the front.
class CallAlertDialog final : public CallAlert
{
public:
    void ask(const Texts &texts, std::function<void(bool record)> answered) override;
};
