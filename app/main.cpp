#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "app/CompositionRoot.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
    Defaults::shared().setArguments(QCoreApplication::arguments());
    const CompositionRoot root;

    const QByteArray text = QStringLiteral("Norvane %1\nstorage root: %2\n")
                                .arg(QCoreApplication::applicationVersion(), Storage::recordingsDirectory())
                                .toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}
