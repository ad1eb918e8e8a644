/*
 * Fills two editable fields from the share configuration once and writes them back together in
 * save(). The setters change only the fields, while note() reads the stored configuration, so
 * typing leaves the note as it was until savedChanged has it read again.
 */
#include "ui/settings/SharingPageModel.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/services/ShareConfig.h"

namespace {

// The build's own service needs no token of the user's.
bool builtIn()
{
    return !ShareConfig::defaultToken().isEmpty();
}

} // namespace

// A token equal to the built-in one is shown as an empty field, so the user sees only a token of
// their own. With no built-in token and no stored endpoint, both fields start empty.
SharingPageModel::SharingPageModel(QObject *parent)
    : QObject(parent)
    // Without a service of the build's own, the default address serves nothing: the field
    // shows only what the user set.
    , m_endpoint(
          builtIn() || !Defaults::shared().string(SettingsKeys::shareEndpoint.name()).value_or(QString()).isEmpty()
              ? ShareConfig::endpoint()
              : QString())
    , m_token(ShareConfig::token() == ShareConfig::defaultToken() ? QString() : ShareConfig::token())
{
}

QString SharingPageModel::note() const
{
    if (builtIn())
        return tr("La condivisione con link web è già attiva — non devi configurare nulla. Solo se vuoi usare un tuo "
                  "server, inserisci qui endpoint e token.");
    if (ShareConfig::configured())
        return tr("I link web delle note vengono pubblicati sul tuo server, indicato qui sotto.");
    return tr("Questa versione di Norvane non include un servizio per i link web: per pubblicare le note come pagine "
              "web serve un tuo server. Inserisci qui sotto il suo indirizzo (endpoint) e il token che ti ha dato, "
              "poi «Salva server personalizzato».");
}

void SharingPageModel::setEndpoint(const QString &endpoint)
{
    if (endpoint == m_endpoint)
        return;
    m_endpoint = endpoint;
    Q_EMIT endpointChanged();
}

void SharingPageModel::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    Q_EMIT tokenChanged();
}

void SharingPageModel::save()
{
    // The failure is tested first, since the configuration may count as complete for this session
    // although the token was not kept. The signal at the end refreshes both savedText and note.
    const bool kept = ShareConfig::set(m_endpoint, m_token);
    if (!kept)
        m_saved = tr("Il token non è stato salvato nel portachiavi: vale fino alla chiusura di Norvane.");
    else if (ShareConfig::configured())
        m_saved = tr("Salvato: i link web usano questo server.");
    else
        m_saved = tr("Salvato. Senza endpoint e token la condivisione con link web resta spenta.");
    Q_EMIT savedChanged();
}
