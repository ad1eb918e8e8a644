#pragma once

#include "Core/store/StoreServices.h"

#include <memory>

class Notices;

// Makes the platform's implementations (desktop notices, the secret service, the desktop's
// search index, the web share client and its retry queue) and hands them to the core through
// its interfaces. One per process, made first in main() and kept until it returns.
class CompositionRoot
{
public:
    CompositionRoot();
    ~CompositionRoot(); // takes back what the core must not use after it
    CompositionRoot(const CompositionRoot &) = delete;
    CompositionRoot &operator=(const CompositionRoot &) = delete;

    // What the meeting store is handed: the share client, its retry queue, the profile, the
    // reminders mirror.
    [[nodiscard]] static StoreServices storeServices();

private:
    std::unique_ptr<Notices> m_notices;
};
