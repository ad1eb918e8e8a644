/*
 * Connects the shell's update calls to the Updater and shows the update checker's answers as
 * message boxes. Commands go down to the Updater or to the static UpdateChecker; changes come back
 * through three Updater signals that all end in the one handler set by setChangeHandler(). The
 * checker reaches the boxes through the alerts pointer, which is set for exactly this object's
 * lifetime.
 */
#include "app/shell/UpdateChecksUpdater.h"

#include "maintenance/Updater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

UpdateChecksUpdater::UpdateChecksUpdater(Updater &updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
{
    UpdateChecker::setAlerts(this);
    // The handler is looked up at each signal, so it may be set or replaced after construction;
    // until then changes pass unnoticed.
    const auto changed = [this] {
        if (m_changed)
            m_changed();
    };
    connect(&m_updater, &Updater::phaseChanged, this, changed);
    connect(&m_updater, &Updater::versionChanged, this, changed);
    connect(&m_updater, &Updater::problemChanged, this, changed);
}

UpdateChecksUpdater::~UpdateChecksUpdater()
{
    // Without this the checker would keep a pointer to a destroyed object and call it at its next
    // answer.
    UpdateChecker::setAlerts(nullptr);
}

// The base class's installSkippedOnQuit() is not read here, so a caller that honours it asks
// before calling.
void UpdateChecksUpdater::installOnQuit()
{
    m_updater.installOnQuit();
}

void UpdateChecksUpdater::installAndRelaunch()
{
    m_updater.installAndRelaunch();
}

std::optional<QString> UpdateChecksUpdater::readyVersion() const
{
    // A version is passed on only in the ready phase, because the menu offers to restart and
    // install whenever it gets one.
    if (m_updater.phase() != Updater::Phase::readyToInstall)
        return std::nullopt;
    return m_updater.version();
}

std::optional<QString> UpdateChecksUpdater::problem() const
{
    if (m_updater.problemTitle().isEmpty())
        return std::nullopt;
    return m_updater.problemTitle();
}

void UpdateChecksUpdater::setChangeHandler(std::function<void()> handler)
{
    m_changed = std::move(handler);
}

// Blocks in the box's own event loop until the user answers. True only for the download button;
// "Più tardi" and closing the box both give false.
bool UpdateChecksUpdater::offer(const UpdateInfo &info, const QString &informative)
{
    // The offer comes to the front, over other applications.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Only the first visible window is activated, and with none visible the box simply opens.
        if (window->isVisible()) {
            window->requestActivate();
            break;
        }
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Norvane"), tr("È disponibile Norvane ") + info.version);
    box.setInformativeText(informative);
    QPushButton *download = box.addButton(tr("Scarica"), QMessageBox::AcceptRole);
    box.addButton(tr("Più tardi"), QMessageBox::RejectRole);
    box.setDefaultButton(download);
    box.exec();
    return box.clickedButton() == download;
}

void UpdateChecksUpdater::upToDate(const QString &informative)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Norvane"), tr("Sei aggiornato"), QMessageBox::Ok);
    box.setInformativeText(informative);
    box.exec();
}

void UpdateChecksUpdater::cannotCheck(const QString &informative)
{
    QMessageBox box(QMessageBox::Warning,
        QStringLiteral("Norvane"),
        tr("Impossibile controllare gli aggiornamenti"),
        QMessageBox::Ok);
    box.setInformativeText(informative);
    box.exec();
}

// The text stands as the main message here, not as the smaller informative text of the other
// boxes.
void UpdateChecksUpdater::notSelfUpdating(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Norvane"), text, QMessageBox::Ok);
    box.exec();
}

void UpdateChecksUpdater::openInBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
