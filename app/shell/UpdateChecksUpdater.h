/*
 * Declares the updater-backed form of UpdateChecks. The shell uses it through the public
 * overrides, while the alert callbacks are private, so they are reached through the Alerts pointer
 * the constructor registers. Both checks go straight to UpdateChecker's static functions; the
 * remaining calls go through the Updater.
 */
#pragma once

#include "app/shell/UpdateChecks.h"
#include "maintenance/UpdateChecker.h"

#include <QObject>

class Updater;

// The shell's update calls served by the updater, its checks answered with message boxes.
class UpdateChecksUpdater final : public QObject, public UpdateChecks, private UpdateChecker::Alerts
{
    Q_OBJECT

public:
    explicit UpdateChecksUpdater(Updater &updater, QObject *parent = nullptr);
    ~UpdateChecksUpdater() override;

    void checkInBackground() override { UpdateChecker::checkInBackground(); }
    void checkManually() override { UpdateChecker::checkManually(); }
    void installOnQuit() override;
    void installAndRelaunch() override;
    [[nodiscard]] std::optional<QString> readyVersion() const override;
    [[nodiscard]] std::optional<QString> problem() const override;
    void setChangeHandler(std::function<void()> handler) override;

private:
    bool offer(const UpdateInfo &info, const QString &informative) override;
    void upToDate(const QString &informative) override;
    void cannotCheck(const QString &informative) override;
    void notSelfUpdating(const QString &text) override;
    void openInBrowser(const QUrl &url) override;

    // Not owned: the updater has to outlive this object, which uses it on nearly every call.
    Updater &m_updater;
    // Empty until the shell sets it, so it is tested before each call.
    std::function<void()> m_changed;
};
