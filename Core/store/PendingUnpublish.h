#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ShareService;

// Withdrawals of web copies that failed and wait for a retry ("pendingUnpublish" and
// "pendingUnpublishKeys" in the user defaults).
class PendingUnpublish
{
public:
    virtual ~PendingUnpublish() = default;

    virtual void queue(const QString &id, const std::optional<QString> &key) = 0;
    // Tries every listed withdrawal once, in list order; never fails.
    virtual QCoro::Task<void> retry(ShareService &service) = 0;
};
