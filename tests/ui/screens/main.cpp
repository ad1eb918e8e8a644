// Draws every registered view offscreen in light and dark, at two text sizes, and writes one
// PNG of each into the folder given (build/screens by default). It compares no pixels.

#include "Core/ai/AIManager.h"
#include "Core/ai/AINetwork.h"
#include "app/shell/StatusMenu.h"
#include "maintenance/MailtoLink.h"
#include "tests/support/TestEnv.h"
#include "tests/ui/screens/ControlPresser.h"
#include "tests/ui/screens/ScreenView.h"
#include "ui/theme/FilePanel.h"
#include "ui/theme/IconTable.h"
#include "ui/theme/ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_GalleryPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesGalleryPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

// Each view starts from this build's own support address; a view of a build with one sets it.
void prepare(const ScreenView &screen)
{
    MailtoLink::setSupportAddressForTests(std::nullopt);
    if (screen.prepare)
        screen.prepare();
}

// Draws until two grabs in a row agree (animations and deferred work done) with nothing left
// on the thread pool (views read files there), for at most 5 s. A screen that opens something
// on a timer of its own says so in `pending`: two quiet grabs before it fires are not the view.
QImage settled(QQuickView &view)
{
    const auto pending = [&view] {
        const QObject *root = view.rootObject();
        return root && root->property("pending").toBool();
    };
    QImage last = view.grabWindow();
    int same = 0;
    QElapsedTimer clock;
    clock.start();
    while ((same < 2 || pending()) && clock.elapsed() < 5000) {
        const bool idle = QThreadPool::globalInstance()->waitForDone(50);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QImage next = view.grabWindow();
        same = next == last && idle ? same + 1 : 0;
        last = next;
    }
    return last;
}

// The visible item of that object name under `root`, popups included.
QQuickItem *shownItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = shownItem(child, name))
            return found;
    return nullptr;
}

// Whether every text the view names is shown, waiting for the replies it asked for; each one
// missing is reported.
int checkShown(QQuickView &view, const ScreenView &screen)
{
    int missing = 0;
    for (const ScreenView::Shown &shown : screen.expect) {
        QString text;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (QQuickItem *item = shownItem(view.contentItem(), shown.objectName))
                text = item->property(qPrintable(shown.property)).toString();
            if (text.contains(shown.contains) || clock.elapsed() > 10000)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!text.contains(shown.contains)) {
            std::fprintf(stderr,
                "screens: %s shows no «%s» in %s.%s (it shows «%s»)\n",
                qPrintable(screen.name),
                qPrintable(shown.contains),
                qPrintable(shown.objectName),
                qPrintable(shown.property),
                qPrintable(text));
            ++missing;
        }
    }
    return missing;
}

// The stock controls' colours the main window gives its contents, so that menus and popups
// look here as they do in the application.
void applyWindowPalette(QQuickItem *root, const ThemeManager &theme)
{
    const QList<std::pair<const char *, QColor>> roles = {{"palette.window", theme.background()},
        {"palette.windowText", theme.label()},
        {"palette.base", theme.card()},
        {"palette.text", theme.label()},
        {"palette.highlight", theme.accent()},
        {"palette.button", theme.sidebar()},
        {"palette.buttonText", theme.label()}};
    for (const auto &[name, colour] : roles)
        QQmlProperty::write(root, QString::fromLatin1(name), colour);
}

// The status item's pictures in every state on a light and a dark panel, side by side as the
// panel shows them: idle, recording, paused, processing, and the flash of a marked moment.
int writeTrayPictures(const QString &out)
{
    using State = StatusMenu::PictureState;
    const QList<State> states = {State{},
        State{.isRecording = true, .elapsed = 754},
        State{.isRecording = true, .isPaused = true, .elapsed = 3725},
        State{.isTranscribing = true},
        State{.flashing = true, .isRecording = true, .elapsed = 754}};
    const QList<std::tuple<QString, QColor, QColor>> panels
        = {{QStringLiteral("light"), QColor(0xEB, 0xEB, 0xEB), QColor(Qt::black)},
            {QStringLiteral("dark"), QColor(0x2B, 0x2B, 0x2B), QColor(Qt::white)}};
    constexpr int ratio = 2;
    constexpr int panelHeight = 28; // logical pixels, as tall as a usual top bar
    constexpr int gap = 16;
    int failures = 0;
    for (const auto &[name, background, ink] : panels) {
        QList<QImage> pictures;
        int width = gap;
        for (const State &state : states) {
            pictures.append(StatusMenu::picture(state, ink, ratio));
            width += int(pictures.last().deviceIndependentSize().width()) + gap;
        }
        QImage strip(width * ratio, panelHeight * ratio, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(ratio);
        strip.fill(background);
        QPainter painter(&strip);
        qreal x = gap;
        for (const QImage &picture : pictures) {
            const QSizeF size = picture.deviceIndependentSize();
            painter.drawImage(QRectF(QPointF(x, (panelHeight - size.height()) / 2), size), picture);
            x += size.width() + gap;
        }
        painter.end();
        const QString file = QDir(out).filePath(QStringLiteral("tray-%1.png").arg(name));
        if (!strip.save(file)) {
            std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return failures;
}

// Every QML warning or JavaScript error while a view is pressed.
QStringList s_logged;
QtMessageHandler s_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QML warnings and JavaScript errors name their file; the platform plugin's own remarks
    // (offscreen windows, the print dialog's painter) do not count.
    const bool fromQml = QString::fromUtf8(context.file ? context.file : "").endsWith(u".qml")
        || message.contains(u"qrc:/") || message.contains(u".qml") || message.startsWith(u"QML ");
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        s_logged.append(message);
    s_previousHandler(type, context, message);
}

// The interaction test (--press): every registered view over its fixture data, light and at
// the middle text size, with each of its buttons and menu items pressed once (ControlPresser).
// A view that logs any QML warning or JavaScript error fails. The player needs an audio
// device: scripts/test runs the tests with the private PulseAudio server.
// "--press NAME[,NAME…]" presses those views alone; "--press I/N" every N-th view from the
// I-th, so CTest can run the views in parallel shards.
// File dialogs open in a folder of this run's own, never one another program changes meanwhile
// (a shared temporary folder whose entries come and go).
void pinDialogs(QObject *root)
{
    if (!root)
        return;
    const QUrl own = QUrl::fromLocalFile(QDir::tempPath());
    for (QObject *object : root->findChildren<QObject *>()) {
        if (object->inherits("QQuickFileDialog") || object->inherits("QQuickFolderDialog"))
            object->setProperty("currentFolder", own);
    }
}

int pressViews(const QString &only)
{
    int shard = -1;
    int shards = 0;
    if (const QStringList parts = only.split(u'/'); parts.size() == 2) {
        bool shardOk = false;
        bool shardsOk = false;
        shard = parts.at(0).toInt(&shardOk);
        shards = parts.at(1).toInt(&shardsOk);
        if (!shardOk || !shardsOk || shards < 1 || shard < 0 || shard >= shards) {
            std::fprintf(stderr, "press: %s is not a shard I/N\n", qPrintable(only));
            return 1;
        }
    }
    int position = -1;
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    ThemeManager &theme = ThemeManager::shared();
    theme.setAppearance(AppAppearance::Light);
    theme.setTextSize(TextSize::Medium);
    s_previousHandler = qInstallMessageHandler(collectWarnings);
    int failures = 0;
    int views = 0;
    for (const ScreenView &screen : screenViews()) {
        ++position;
        if (shards > 0 ? position % shards != shard : !only.isEmpty() && !only.split(u',').contains(screen.name))
            continue;
        ++views;
        s_logged.clear();
        QElapsedTimer took;
        took.start();
        prepare(screen);
        view.resize(screen.size);
        view.setSource(QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.engine()->clearComponentCache();
        view.setInitialProperties(screen.properties);
        view.setSource(QUrl(screen.url));
        if (view.status() != QQuickView::Ready) {
            std::fprintf(stderr, "press: %s did not load\n", qPrintable(screen.name));
            ++failures;
            continue;
        }
        applyWindowPalette(view.rootObject(), theme);
        pinDialogs(view.rootObject());
        view.show();
        // Typing reaches only the active window's focus item; the window stays active from view
        // to view, so each new content takes the focus as a window's first content does.
        view.requestActivate();
        view.contentItem()->forceActiveFocus();
        (void)settled(view);
        // A failure view shows the text it names before anything is pressed.
        failures += checkShown(view, screen);
        int pressed = 0;
        QStringList what;
        QStringList problems;
        int skipped = 0;
        int hovered = 0;
        int typed = 0;
        QSet<int> done;
        {
            ControlPresser presser(view);
            hovered = presser.hoverRows();
            if (screen.clicksPick)
                std::printf("press: %s: %d clicks on rows while selecting\n",
                    qPrintable(screen.name),
                    presser.clickRowsWhileSelecting());
            pressed = presser.pressAll();
            what = presser.pressed();
            skipped = presser.skipped();
            done = presser.pressedPlaces();
            problems = presser.problems();
            typed = presser.typed();
        }
        // Controls an earlier press hid or took away (a tab chosen, the trash emptied): the view
        // again, first pressed backwards, then forwards from the first one still not pressed,
        // until each was pressed once or the passes run out.
        for (int pass = 0; skipped > 0 && pass < 6; ++pass) {
            view.setSource(QUrl());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            prepare(screen);
            view.setInitialProperties(screen.properties);
            view.setSource(QUrl(screen.url));
            pinDialogs(view.rootObject());
            if (view.status() != QQuickView::Ready)
                break;
            applyWindowPalette(view.rootObject(), theme);
            view.contentItem()->forceActiveFocus();
            (void)settled(view);
            ControlPresser presser(view);
            const int more = presser.pressAll(pass == 0, done);
            pressed += more;
            what += presser.pressed();
            done.unite(presser.pressedPlaces());
            skipped = more > 0 ? presser.skipped() : 0;
            for (const QString &problem : presser.problems()) {
                if (!problems.contains(problem))
                    problems.append(problem);
            }
        }
        view.setSource(QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("press: %s: %d presses, %d fields typed into, %d rows hovered, %.1f s\n",
            qPrintable(screen.name),
            pressed,
            typed,
            hovered,
            double(took.elapsed()) / 1000);
        // Each view as it ends, so that a slow one shows where it is.
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("NORVANE_PRESS_VERBOSE")) {
            for (const QString &line : std::as_const(what))
                std::printf("    %s\n", qPrintable(line));
        }
        // A placeholder or a card without controls is drawn only.
        if (pressed == 0)
            std::printf("press: %s offers nothing to press\n", qPrintable(screen.name));
        if (!s_logged.isEmpty()) {
            std::fprintf(stderr, "press: %s logged:\n", qPrintable(screen.name));
            for (const QString &line : std::as_const(s_logged))
                std::fprintf(stderr, "    %s\n", qPrintable(line));
            ++failures;
        }
        if (!problems.isEmpty()) {
            std::fprintf(stderr, "press: %s misbehaves:\n", qPrintable(screen.name));
            for (const QString &line : std::as_const(problems))
                std::fprintf(stderr, "    %s\n", qPrintable(line));
            ++failures;
        }
    }
    // A view left waiting on a reply held for minutes: the call ends now, so its coroutine
    // finishes before the process does instead of staying suspended past the leak check.
    for (QNetworkReply *reply : AINetwork::shared().findChildren<QNetworkReply *>())
        reply->abort();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    qInstallMessageHandler(s_previousHandler);
    if (views == 0) {
        std::fprintf(stderr, "press: no view named %s\n", qPrintable(only));
        return 1;
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // Fixture data and the theme's writes stay in a home of their own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    isolateEnvironment(home.path());
    // Temporary files and every dialog's folder are this run's own too.
    const QString own = home.path() + QStringLiteral("/tmp");
    if (!QDir().mkpath(own))
        return 1;
    qputenv("TMPDIR", QFile::encodeName(own));

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Pressing reaches the print dialog, a widget.
    const bool press = argc > 1 && qstrcmp(argv[1], "--press") == 0;
    std::unique_ptr<QGuiApplication> app;
    if (press)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A save or folder panel pressed open is cancelled at once, as a person might.
    FilePanel::setAnswerForTests([](const FilePanel &) { return std::optional<QString>(); });
    // The views show a build with the Norvane AI service, whatever host this one was given;
    // the views of a build without it say so themselves.
    AIManager::shared().setServiceAvailable(true);
    // A dialog with no folder of its own opens in the working folder.
    if (press && !QDir::setCurrent(own))
        return 1;
    if (press)
        return pressViews(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screens");
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screens: cannot make %s\n", qPrintable(out));
        return 1;
    }

    ThemeManager &theme = ThemeManager::shared();
    const QList<std::pair<AppAppearance, QString>> appearances
        = {{AppAppearance::Light, QStringLiteral("light")}, {AppAppearance::Dark, QStringLiteral("dark")}};
    const QList<std::pair<TextSize, QString>> named = {{TextSize::Small, QStringLiteral("small")},
        {TextSize::Medium, QStringLiteral("medium")},
        {TextSize::Large, QStringLiteral("large")},
        {TextSize::XLarge, QStringLiteral("xlarge")}};

    // One window for every picture: a fresh view loads each one, so nothing carries over.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    int failures = 0;
    // Views named after the folder (comma-separated) are drawn alone.
    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(u',') : QStringList();
    for (const ScreenView &screen : screenViews()) {
        if (!only.isEmpty() && !only.contains(screen.name))
            continue;
        prepare(screen);
        view.resize(screen.size);
        const QList<TextSize> wanted
            = screen.textSizes.isEmpty() ? QList<TextSize>{TextSize::Small, TextSize::XLarge} : screen.textSizes;
        QList<std::pair<TextSize, QString>> sizes;
        for (const auto &entry : named) {
            if (wanted.contains(entry.first))
                sizes.append(entry);
        }
        for (const auto &[appearance, appearanceName] : appearances) {
            for (const auto &[size, sizeName] : sizes) {
                theme.setAppearance(appearance);
                theme.setTextSize(size);
                view.setSource(QUrl());
                // The old scene's items and textures go with the deferred deletes, which
                // processEvents() alone never runs.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                view.engine()->clearComponentCache();
                view.setInitialProperties(screen.properties);
                view.setSource(QUrl(screen.url));
                if (view.status() != QQuickView::Ready) {
                    std::fprintf(stderr, "screens: %s did not load\n", qPrintable(screen.name));
                    ++failures;
                    continue;
                }
                applyWindowPalette(view.rootObject(), theme);
                // Pages stand on the window's background, as in the application, not on white.
                view.setColor(theme.background());
                view.show();
                // A failure view is drawn once its reply has come and its text is shown.
                failures += checkShown(view, screen);
                const QString file
                    = QDir(out).filePath(QStringLiteral("%1-%2-%3.png").arg(screen.name, appearanceName, sizeName));
                if (!settled(view).save(file)) {
                    std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(file));
                    ++failures;
                    continue;
                }
                std::printf("%s\n", qPrintable(file));
            }
        }
    }
    failures += writeTrayPictures(out);
    return failures ? 1 : 0;
}
