#pragma once

// The quick-note panel as the status menu and the hot keys reach it.
class QuickNote
{
public:
    virtual ~QuickNote() = default;

    // Closes the panel when it shows, else shows it.
    virtual void toggle() = 0;
};
