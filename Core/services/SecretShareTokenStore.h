#pragma once

#include "Core/services/ShareTokenStore.h"

// The share token in the application's secret store (the desktop's Secret Service, or the
// encrypted key files), under its own account.
class SecretShareTokenStore : public ShareTokenStore
{
public:
    static inline const QString account = QStringLiteral("shareToken");

    [[nodiscard]] std::optional<QString> load() override;
    [[nodiscard]] bool save(const QString &token) override;
    [[nodiscard]] bool remove() override;
};
