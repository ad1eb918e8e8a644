/*
 * Supplies a quick note without a panel: toggling it shows nothing and writes one log line.
 */
#include "app/shell/QuickNote.h"

#include "Core/base/Log.h"

namespace {

class InertQuickNote final : public QuickNote
{
public:
    void toggle() override { Log::line(Log::Area::norvane, u"appunto rapido non disponibile"_qs); }
};

} // namespace

std::unique_ptr<QuickNote> QuickNote::inert()
{
    return std::make_unique<InertQuickNote>();
}
