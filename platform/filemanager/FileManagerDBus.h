#pragma once

#include "platform/filemanager/FolderRevealer.h"

#include <QDBusConnection>
#include <QString>

// The freedesktop file manager interface ("org.freedesktop.FileManager1", ShowItems), which
// the common file managers serve. Without one on the bus the parent folder is opened with
// xdg-open instead, so the item is at least in sight.
class FileManagerDBus : public FolderRevealer
{
public:
    explicit FileManagerDBus(const QDBusConnection &bus = QDBusConnection::sessionBus(),
        QString opener = QStringLiteral("xdg-open"));

    void reveal(const QString &folder) override;

private:
    QDBusConnection m_bus;
    QString m_opener;
};
