#include "Core/services/SecretShareTokenStore.h"

#include "Core/ai/SecretStore.h"
#include "Core/base/TextKit.h"

std::optional<QString> SecretShareTokenStore::load()
{
    return SecretStore::load(account);
}

bool SecretShareTokenStore::save(const QString &token)
{
    // Stored as it reads back: the secret store trims white space and line breaks.
    const QString value = TextKit::trimWhitespaceAndNewlines(token);
    if (value.isEmpty())
        return false;
    SecretStore::save(value, account);
    // The secret store reports no failure: reading back tells whether it holds the token.
    return SecretStore::load(account) == value;
}

void SecretShareTokenStore::remove()
{
    SecretStore::remove(account);
}
