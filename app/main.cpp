#include "Core/base/Defaults.h"
#include "Core/base/UiLanguage.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "app/CompositionRoot.h"
#include "platform/portal/ColorSchemePortal.h"
#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTranslator>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Norvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
    Defaults::shared().setArguments(QCoreApplication::arguments());
    const CompositionRoot root;

    const QByteArray text = QStringLiteral("Norvane %1\nstorage root: %2\n")
                                .arg(QCoreApplication::applicationVersion(), Storage::recordingsDirectory())
                                .toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);

    // The sources are Italian; English comes from the translation when the interface is English.
    QTranslator english;
    if (UiLanguage::resolvedCode() == QLatin1String("en") && english.load(QStringLiteral(":/i18n/norvane_en.qm")))
        QCoreApplication::installTranslator(&english);

    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    ColorSchemePortal portal(QDBusConnection::sessionBus());
    ThemeManager::shared().setColorSchemeSource(&portal);

    QQmlApplicationEngine engine;
    // Qt 6.4 does not yet look for modules under the resource prefix of its own tools.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("storageRoot"), Storage::recordingsDirectory()}});
    QObject::connect(
        &engine,
        &QQmlApplicationEngine::objectCreationFailed,
        &app,
        [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/App/Main.qml")));
    return QApplication::exec();
}
