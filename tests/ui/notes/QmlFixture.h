/*
 * Shows a piece of QML in a window of its own and lets a test type, click and look up items in it.
 * From SetUp to TearDown a message handler records each message that is neither debug nor info,
 * and TearDown fails the test if there was one. A Qt message handler is a plain function without
 * an object, so the list, its mutex and the previous handler are static and shared by the tests,
 * and SetUp empties the list.
 */
#pragma once

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <memory>

// Views of the note module loaded offscreen; every warning of the log fails the test.
class QmlFixture : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        QMutexLocker lock(&mutex());
        warningList().clear();
        previous() = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        // Objects left to deleteLater are destroyed while the handler is still in place, so
        // warnings from their destruction count too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(previous());
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
        NorvaneTest::TearDown();
    }

    // Returns a copy made under the lock, because messages may arrive from other threads.
    static QStringList warnings()
    {
        QMutexLocker lock(&mutex());
        return warningList();
    }

    // Closes the window and lets its events run before the view is deleted, then delivers the
    // deferred deletions itself, as no running event loop would do so here.
    struct Closer {
        void operator()(QQuickView *view) const
        {
            view->close();
            QCoreApplication::processEvents();
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    using View = std::unique_ptr<QQuickView, Closer>;

    // The QML (after the imports of the theme and the note module) shown in a window of `size`.
    View show(const QByteArray &qml, QSize size, const QVariantMap &initial = {})
    {
        View view(new QQuickView);
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Norvane.Theme\nimport Norvane.Notes\n" + qml,
            QUrl(QStringLiteral("qrc:/notes-test.qml")));
        // Null when creation fails or when the root is not an item. The test then gets a failure
        // and a view without a root object, for which child returns null.
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(initial));
        if (!item) {
            ADD_FAILURE() << component.errorString().toStdString();
            return view;
        }
        view->setContent(QUrl(), nullptr, item);
        view->resize(size);
        bool swapped = false;
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] { swapped = true; });
        view->show();
        EXPECT_TRUE(waitUntil([&] { return swapped; }));
        return view;
    }

    // A key typed into the window's focus item.
    static void key(QQuickWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&window, &release);
    }

    // A left click at a point of the window.
    static void click(QQuickWindow &window, QPointF at)
    {
        const QPointF global = window.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&window, &press);
        // The buttons argument is the state after the event: left is down on the press, none on
        // the release.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(&window, &release);
    }

    template <typename T = QQuickItem> static T *child(QQuickView &view, const char *name)
    {
        return view.rootObject() ? view.rootObject()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &warningList()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The lock covers only the append and is released before the previous handler runs, so
        // that handler never runs under it.
        if (type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker lock(&mutex());
            warningList().append(message);
        }
        previous()(type, context, message);
    }
};
