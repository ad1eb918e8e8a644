// norvane-swap NEW DEST: the install script's one step that puts the new installation in place.
// The two folders trade places atomically; the old tree ends where the new one was.
#include "maintenance/swap/FolderExchange.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: norvane-swap NEW DEST\n", stderr);
        return 2;
    }
    if (const int error = FolderExchange::exchange(argv[1], argv[2])) {
        std::fprintf(stderr, "norvane-swap: %s\n", std::strerror(error));
        return 1;
    }
    return 0;
}
