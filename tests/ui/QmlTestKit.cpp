/*
 * Opens QML in windows, sends them synthetic input and gathers the warnings Qt logs meanwhile.
 * Both ways of making a view start from emptyView(); a failed load is reported as a test failure
 * but still returns a view, so callers must check its root object. Key and mouse events are sent
 * straight to the window and handled before the call returns. The warning log works through a
 * global message handler and the list it fills, guarded by a mutex because messages can come from
 * other threads.
 */
#include "tests/ui/QmlTestKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QUrl>

namespace {

QMutex s_mutex;
QStringList s_messages;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        // The lock covers the append alone: it is free again before the previous handler runs,
        // which may be slow or log in turn.
        QMutexLocker lock(&s_mutex);
        s_messages.append(message);
    }
    s_previous(type, context, message);
}

QmlKit::View emptyView(QSize size, QQuickView::ResizeMode mode)
{
    QmlKit::View view(new QQuickView);
    // Qt 6.4 does not look for modules under the resource prefix of its own tools.
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(mode);
    if (size.isValid())
        view->resize(size);
    return view;
}

} // namespace

void QmlKit::ViewCloser::operator()(QQuickView *view) const
{
    view->close();
    QCoreApplication::processEvents();
    delete view;
    // A plain processEvents() can leave deferred deletes queued, so those posted while the view
    // closed and went are sent by their type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QmlKit::View QmlKit::fileView(const QString &file, QSize size, const QVariantMap &initial, QQuickView::ResizeMode mode)
{
    View view = emptyView(size, mode);
    // Must come before setSource(), which creates the root object with these values.
    view->setInitialProperties(initial);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/") + file));
    if (!view->rootObject()) {
        QStringList errors;
        for (const QQmlError &error : view->errors())
            errors.append(error.toString());
        ADD_FAILURE() << file.toStdString() << " did not load: " << errors.join(u'\n').toStdString();
        return view;
    }
    // A view that takes its root's size has just taken it.
    if (size.isValid())
        view->resize(size);
    return view;
}

QmlKit::View QmlKit::textView(
    const QByteArray &qml, QSize size, const QVariantMap &initial, QQuickView::ResizeMode mode)
{
    // Opened without the size, as setContent() may fit the window to the root; the wanted size
    // goes on last.
    View view = emptyView(QSize(), mode);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(initial));
    if (!item) {
        ADD_FAILURE() << component.errorString().toStdString();
        return view;
    }
    // No component is handed over, since the local one ends with this function.
    view->setContent(QUrl(), nullptr, item);
    if (size.isValid())
        view->resize(size);
    return view;
}

bool QmlKit::showAndWait(QQuickView &view, bool activate)
{
    bool swapped = false;
    // Connected before show(), so that the first frame cannot slip by. With the view as context
    // the lambda runs in the view's thread even if a render thread swapped the frame, so a plain
    // bool will do.
    const QMetaObject::Connection drawn
        = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; });
    view.show();
    if (activate)
        view.requestActivate();
    const bool ready = waitUntil([&] { return swapped && (!activate || view.isActive()); });
    QObject::disconnect(drawn);
    return ready;
}

QQuickItem *QmlKit::visibleChild(const QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *candidate : root->findChildren<QQuickItem *>(name)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

QList<QQuickItem *> QmlKit::itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // An item is listed before its descendants, and hidden ones count too.
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += itemsNamed(child, name);
    return found;
}

QQuickItem *QmlKit::itemNamed(QQuickItem *root, const QString &name)
{
    return itemsNamed(root, name).value(0);
}

QPointF QmlKit::centre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

void QmlKit::press(QWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &up);
}

void QmlKit::type(QWindow *window, const QString &text)
{
    // "a" goes out as key 0x41, Qt::Key_A, with the text "a"; "ò" (0xF2) has Key_unknown and is
    // known by its text alone. Capitals are sent without Shift.
    for (const QChar c : text)
        press(window, c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown), Qt::NoModifier, QString(c));
}

void QmlKit::click(QWindow *window, QPointF at)
{
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &press);
    // The buttons of a mouse event are those held after it: the left one for the press, none for
    // the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(window, &release);
}

void QmlKit::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QmlKit::WarningLog::WarningLog()
{
    QMutexLocker lock(&s_mutex);
    s_messages.clear();
    s_previous = qInstallMessageHandler(collect);
}

QmlKit::WarningLog::~WarningLog()
{
    qInstallMessageHandler(s_previous);
}

QStringList QmlKit::WarningLog::messages() const
{
    // Returns a copy, so that the caller can walk it while other threads log.
    QMutexLocker lock(&s_mutex);
    return s_messages;
}
