/*
 * Reads a key by its bare name, without an id, hence the asserts against per-item keys; the
 * table's default fills in for an empty lookup.
 */
#include "Core/base/SettingsKeys.h"

#include "Core/base/Defaults.h"

namespace SettingsKeys {

QString text(const SettingKey &key)
{
    Q_ASSERT(key.type == SettingType::text && !key.perItem);
    return Defaults::shared().string(key.name()).value_or(key.defaultText.toString());
}

bool flag(const SettingKey &key)
{
    Q_ASSERT(key.type == SettingType::flag && !key.perItem);
    return Defaults::shared().boolean(key.name()).value_or(key.defaultFlag);
}

} // namespace SettingsKeys
