#include "Core/services/SecretShareTokenStore.h"

#include "Core/ai/SecretStore.h"

std::optional<QString> SecretShareTokenStore::load()
{
    return SecretStore::load(account);
}

bool SecretShareTokenStore::save(const QString &token)
{
    SecretStore::save(token, account);
    // The secret store reports no failure: reading back tells whether it holds the token.
    return SecretStore::load(account) == token;
}

void SecretShareTokenStore::remove()
{
    SecretStore::remove(account);
}
