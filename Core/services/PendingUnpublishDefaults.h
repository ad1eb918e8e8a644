#pragma once

#include "Core/store/PendingUnpublish.h"

#include <QMap>
#include <QStringList>

// Failed withdrawals of web copies, kept across launches in the user defaults:
// "pendingUnpublish" (page ids in the order first queued, each once) and
// "pendingUnpublishKeys" (page id to its key text). An id leaves both only when its
// withdrawal has succeeded. Main thread only.
class PendingUnpublishDefaults : public PendingUnpublish
{
public:
    void queue(const QString &id, const std::optional<QString> &key) override;
    [[nodiscard]] bool isEmpty() const override;
    // Reads the list and the keys once, then withdraws each id in order, one at a time;
    // ids queued meanwhile wait for the next run.
    QCoro::Task<void> retry(ShareService &service) override;

    // The stored values; a value of another shape reads as empty.
    [[nodiscard]] static QStringList ids();
    [[nodiscard]] static QMap<QString, QString> keys();

private:
    static void resolve(const QString &id);
};
