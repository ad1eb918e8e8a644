#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>

// Joining this computer to a sync server from the settings' sync section: the same steps and
// checks as `norvane --sync-setup`, handed in by the composition root, since they need the
// database layer and the secret store. A build without them offers no set-up.
namespace SyncSetup {

struct Request {
    QString connection; // libpq "key=value" pairs, never a password
    QString password;
    QString passphrase;
    // Set by the one who asked: nothing is kept of a set-up it no longer wants.
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
};
// What to tell the user, on success or not: a sentence of its own language.
using Result = std::expected<QString, QString>;
using Runner = std::function<QCoro::Task<Result>(Request)>;

void setRunner(Runner runner);
[[nodiscard]] bool isAvailable();
[[nodiscard]] QCoro::Task<Result> run(Request request);

} // namespace SyncSetup
