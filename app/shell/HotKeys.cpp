/*
 * Supplies hot keys that register nothing: the handlers go unused, one line is logged and the
 * returned list is empty.
 */
#include "app/shell/HotKeys.h"

#include "Core/base/Log.h"

namespace {

class InertHotKeys final : public HotKeys
{
public:
    QStringList registerAll(Handlers) override
    {
        Log::line(Log::Area::norvane, u"scorciatoie globali non disponibili"_qs);
        return {};
    }
};

} // namespace

std::unique_ptr<HotKeys> HotKeys::inert()
{
    return std::make_unique<InertHotKeys>();
}
