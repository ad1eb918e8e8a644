#pragma once

#include <QStringList>

#include <functional>

// The global shortcuts Control-Alt-Super with R, M and N.
class HotKeys
{
public:
    struct Handlers {
        std::function<void()> record; // R
        std::function<void()> mark; // M
        std::function<void()> quickNote; // N
    };

    virtual ~HotKeys() = default;

    // Registers the three keys; the labels of those that could not be registered, in R, M, N order.
    [[nodiscard]] virtual QStringList registerAll(Handlers handlers) = 0;
};
