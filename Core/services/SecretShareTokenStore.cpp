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
    // Read back as well: a backend that accepted the token must also give it back.
    return SecretStore::save(value, account) && SecretStore::load(account) == value;
}

bool SecretShareTokenStore::remove()
{
    return SecretStore::remove(account);
}
