#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <utility>

// A small tmpfs over a test's folder while it lives: a disk that fills up for real. Mounting
// needs root or CAP_SYS_ADMIN; mounted() says whether it was.
class Tmpfs
{
public:
    Tmpfs(QString folder, qint64 bytes)
        : m_folder(std::move(folder))
    {
        QDir().mkpath(m_folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs",
                        QFile::encodeName(m_folder).constData(),
                        "tmpfs",
                        MS_NOSUID | MS_NODEV,
                        options.constData())
            == 0;
    }
    ~Tmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};
