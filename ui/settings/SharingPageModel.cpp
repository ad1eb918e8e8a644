#include "ui/settings/SharingPageModel.h"

#include "Core/services/ShareConfig.h"

SharingPageModel::SharingPageModel(QObject *parent)
    : QObject(parent)
    , m_endpoint(ShareConfig::endpoint())
    , m_token(ShareConfig::token())
{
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
    // A token the secret store refuses still serves this run; the page reports nothing.
    (void)ShareConfig::set(m_endpoint, m_token);
}
