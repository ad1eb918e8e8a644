#pragma once

#include <memory>

// The quick-note panel as the status menu and the hot keys reach it.
class QuickNote
{
public:
    virtual ~QuickNote() = default;

    // Closes the panel when it shows, else shows it.
    virtual void toggle() = 0;

    // Until the panel exists: logs one line.
    [[nodiscard]] static std::unique_ptr<QuickNote> inert();
};
