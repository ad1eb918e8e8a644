#pragma once

#include <QString>

// Shows a folder selected in the desktop's file manager.
class FolderRevealer
{
public:
    virtual ~FolderRevealer() = default;
    virtual void reveal(const QString &folder) = 0;
};
