#include "app/shell/RecorderShellApp.h"

#include "app/shell/OpenRouter.h"
#include "platform/permissions/Permissions.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

void RecorderShellApp::openMeeting(const QString &meetingID)
{
    OpenRouter::shared().setPendingMeetingID(meetingID);
    // The meeting comes forward in the main window, shown and raised as "Apri Norvane" does: a
    // second pass on the next turn brings forward a window made by the first.
    if (!m_openWindow)
        return;
    m_openWindow();
    QTimer::singleShot(0, QCoreApplication::instance(), m_openWindow);
}

void RecorderShellApp::warn(const QString &message,
    const QString &informativeText,
    const QStringList &buttons,
    std::function<void(int button)> chosen)
{
    auto *box = new QMessageBox(QMessageBox::Warning, u"Norvane"_qs, message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(informativeText);
    QList<QAbstractButton *> added;
    for (const QString &title : buttons)
        added.append(box->addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (added.isEmpty())
        added.append(box->addButton(QMessageBox::Ok));
    QObject::connect(box, &QMessageBox::finished, box, [box, added, chosen = std::move(chosen)] {
        const auto index = added.indexOf(box->clickedButton());
        if (chosen)
            chosen(index < 0 ? 0 : int(index));
    });
    box->open();
    box->raise();
    box->activateWindow();
}

void RecorderShellApp::openSystemSettings(const QString &pane)
{
    Permissions::openSystemSettings(pane);
}
