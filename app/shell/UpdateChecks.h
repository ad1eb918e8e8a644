#pragma once

#include <QString>

#include <functional>
#include <optional>

// The self-updater as the shell calls it: the automatic and the manual check, the update
// staged for installation at quit.
class UpdateChecks
{
public:
    virtual ~UpdateChecks() = default;

    virtual void checkInBackground() = 0;
    virtual void checkManually() = 0;
    virtual void installOnQuit() = 0;
    virtual void installAndRelaunch() = 0;
    // The version of an update downloaded and ready to install; none otherwise.
    [[nodiscard]] virtual std::optional<QString> readyVersion() const = 0;
    // What the last update could not install and why, in a line (a download discarded for not
    // matching its signature, a full disk); none otherwise.
    [[nodiscard]] virtual std::optional<QString> problem() const { return std::nullopt; }

    // Called whenever what the menu shows of the updater changes.
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }

    // A relaunch quits through the normal path but must not install a staged update on the way.
    void skipInstallOnQuit() { m_skipInstallOnQuit = true; }
    [[nodiscard]] bool installSkippedOnQuit() const { return m_skipInstallOnQuit; }

private:
    bool m_skipInstallOnQuit = false;
};
