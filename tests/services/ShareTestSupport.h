/*
 * Holds a map of secrets and a single token in plain members in place of real storage, so a test
 * can seed values, read them back and provoke a failed save without leaving the process.
 */
#pragma once

#include "Core/ai/SecretBackend.h"
#include "Core/services/ShareTokenStore.h"

#include <QHash>

// The secret store's stand-in: secrets in memory.
class MemorySecretBackend : public SecretBackend
{
public:
    bool save(const QString &secret, const QString &account) override
    {
        m_secrets.insert(account, secret);
        return true;
    }
    std::optional<QString> load(const QString &account) override
    {
        if (!m_secrets.contains(account))
            return std::nullopt;
        return m_secrets.value(account);
    }
    bool remove(const QString &account) override
    {
        // An account that was not stored also counts as removed.
        m_secrets.remove(account);
        return true;
    }

private:
    QHash<QString, QString> m_secrets;
};

// A token store whose saves can be made to fail.
class FakeTokenStore : public ShareTokenStore
{
public:
    std::optional<QString> load() override { return token; }
    bool save(const QString &value) override
    {
        // Counted before the failure check: a refused save still raises the count, while token
        // keeps its old value.
        ++saveAttempts;
        if (failSaves)
            return false;
        token = value;
        return true;
    }
    bool remove() override
    {
        token.reset();
        return true;
    }

    std::optional<QString> token;
    bool failSaves = false;
    int saveAttempts = 0;
};
