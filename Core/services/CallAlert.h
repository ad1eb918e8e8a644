#pragma once

#include <QString>

#include <functional>

// The modal question shown when a call is detected and notices cannot carry buttons.
// The application brings itself forward and shows it with the two buttons, first one first.
class CallAlert
{
public:
    struct Texts {
        QString message;
        QString informativeText;
        QString recordButton;
        QString ignoreButton;
    };

    virtual ~CallAlert() = default;

    // `answered` runs once on the main thread: true for the record button.
    virtual void ask(const Texts &texts, std::function<void(bool record)> answered) = 0;
};
