#include "Core/files/LocalNotice.h"

#include "Core/base/Log.h"
#include "Core/base/Notices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace LocalNotice {

namespace {

void logNotice(const QString &title, const QString &body)
{
    Log::line(Log::Area::norvane, title + QStringLiteral(": ") + body);
}

void post(const QString &title, const QString &body)
{
    Notices *notices = Notices::shared();
    if (!notices || !notices->post(title, body))
        logNotice(title, body);
}

} // namespace

void show(const QString &title, const QString &body)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        logNotice(title, body);
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        post(title, body);
        return;
    }
    // The notices (a bus connection) belong to the main thread; a worker or foreign thread hands over.
    QMetaObject::invokeMethod(
        app,
        [title, body] { post(title, body); },
        Qt::QueuedConnection);
}

} // namespace LocalNotice
