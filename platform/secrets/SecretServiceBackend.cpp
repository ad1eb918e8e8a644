/*
 * Keeps secrets in the desktop keyring through libsecret's synchronous calls, which hold up the
 * calling thread until the service answers. Saving, loading and removing use the same schema and
 * the same two attributes, so an item written by one is matched by the others. The availability
 * check only talks to the session bus and touches no secret.
 */
#include "platform/secrets/SecretServiceBackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <libsecret/secret.h>

namespace {

const char *const application = "Norvane";

const SecretSchema *schema()
{
    // The flags leave the schema name part of the match, so renaming it would hide the items
    // already stored.
    static const SecretSchema s = {
        "app.norvane.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

// Errors carry no secret, but they are not needed either: every failure reads as no secret.
void drop(GError *error)
{
    if (error)
        g_error_free(error);
}

} // namespace

bool SecretServiceBackend::isAvailable()
{
    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connection the bus has no interface object, so both are checked before the calls
    // below.
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(service).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(service);
}

bool SecretServiceBackend::save(const QString &secret, const QString &account)
{
    const QByteArray name = account.toUtf8();
    // The label is what a keyring manager shows; lookups go by the attributes alone.
    const QByteArray label = QByteArray("Norvane: ") + name;
    const QByteArray bytes = secret.toUtf8();
    GError *error = nullptr;
    // An item with the same attributes is replaced, so an account keeps one secret.
    const gboolean stored = secret_password_store_sync(schema(),
        SECRET_COLLECTION_DEFAULT,
        label.constData(),
        bytes.constData(),
        nullptr,
        &error,
        "application",
        application,
        "account",
        name.constData(),
        nullptr);
    drop(error);
    return stored;
}

std::optional<QString> SecretServiceBackend::load(const QString &account)
{
    const QByteArray name = account.toUtf8();
    GError *error = nullptr;
    gchar *found = secret_password_lookup_sync(schema(),
        nullptr,
        &error,
        "application",
        application,
        "account",
        name.constData(),
        nullptr);
    drop(error);
    // Null covers both a failed lookup and an account with nothing stored.
    if (!found)
        return std::nullopt;
    QString secret = QString::fromUtf8(found);
    // This wipes the buffer before releasing it, which a plain g_free would not.
    secret_password_free(found);
    return secret;
}

bool SecretServiceBackend::remove(const QString &account)
{
    const QByteArray name = account.toUtf8();
    GError *error = nullptr;
    // False without an error only means there was nothing to clear.
    (void)secret_password_clear_sync(schema(),
        nullptr,
        &error,
        "application",
        application,
        "account",
        name.constData(),
        nullptr);
    const bool cleared = error == nullptr;
    drop(error);
    return cleared;
}
