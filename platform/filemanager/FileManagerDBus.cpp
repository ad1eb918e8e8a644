/*
 * Asks the file manager over D-Bus to show an item and, where that fails, starts the opener
 * program on the parent folder. The fallback runs at once without a bus, or later from the reply
 * handler; the caller is not told which way was taken.
 */
#include "platform/filemanager/FileManagerDBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <utility>

FileManagerDBus::FileManagerDBus(const QDBusConnection &bus, QString opener)
    : m_bus(bus)
    , m_opener(std::move(opener))
{
}

void FileManagerDBus::reveal(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    // Copied so that the lambda needs nothing from this object, which may be gone when the reply
    // comes.
    const QString opener = m_opener;
    const auto openParent = [parent, opener] {
        // A list of arguments: the path is never read by a shell.
        (void)QProcess::startDetached(opener, {parent});
    };
    if (!m_bus.isConnected()) {
        openParent();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and frees itself in the handler. No answer within 5000 ms counts
    // as an error.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openParent](QDBusPendingCallWatcher *done) {
        if (QDBusPendingReply<>(*done).isError())
            openParent();
        done->deleteLater();
    });
}
