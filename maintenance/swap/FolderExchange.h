#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

// Two folders trade places in one step: at every moment each path holds one whole tree, so an
// installation interrupted at any point still has a folder that starts.
namespace FolderExchange {

// 0, or the errno of the failure (EINVAL: the filesystem cannot exchange).
inline int exchange(const char *a, const char *b)
{
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0 ? 0 : errno;
}

} // namespace FolderExchange
