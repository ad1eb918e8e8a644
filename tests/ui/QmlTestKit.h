#pragma once

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class QWindow;

// What the interface tests need to reach a view offscreen: views of the application's QML
// modules, the first frame awaited, items found by object name, input as the platform delivers
// it, and the log's warnings.
class QmlKit
{
public:
    // A view goes with its window closed and its deferred deletes run, so that its render
    // context releases the textures it cached.
    struct ViewCloser {
        void operator()(QQuickView *view) const;
    };
    using View = std::unique_ptr<QQuickView, ViewCloser>;

    // A file of the application's modules ("Norvane/Window/ContentView.qml") with those initial
    // properties, in a window of `size` (an invalid one: the window's own), not shown yet. A file
    // that does not load fails the test and leaves the view without a root.
    static View fileView(const QString &file,
        QSize size,
        const QVariantMap &initial = {},
        QQuickView::ResizeMode mode = QQuickView::SizeRootObjectToView);
    // The same for QML text, its imports included.
    static View textView(const QByteArray &qml,
        QSize size,
        const QVariantMap &initial = {},
        QQuickView::ResizeMode mode = QQuickView::SizeViewToRootObject);
    // Shows the view and waits for its first frame and, with `activate`, until it is the active
    // window (key events reach only that one's focus item).
    static bool showAndWait(QQuickView &view, bool activate = false);

    // The first visible one of the object's descendants of that name (a loader's old item may
    // linger until it is deleted).
    static QQuickItem *visibleChild(const QObject *root, const QString &name);
    // The items of that name in the visual tree from `root` on, in order: delegates, the items
    // of loaders and, below the window's content item, popups, none of which are QObject
    // children of the item that shows them.
    static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name);
    static QQuickItem *itemNamed(QQuickItem *root, const QString &name);
    template <typename T = QQuickItem> static T *child(QQuickView &view, const char *name)
    {
        return view.rootObject() ? view.rootObject()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    // The item's centre in the window.
    static QPointF centre(const QQuickItem *item);

    // One key pressed and released in the window, delivered to its focus item.
    static void press(QWindow *window, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {});
    // Keystrokes of a text; printable ASCII has the key codes of its upper case.
    static void type(QWindow *window, const QString &text);
    // A left click at a point of the window.
    static void click(QWindow *window, QPointF at);
    // Lets the bindings and the layout settle.
    static void settle();

    // Every warning, critical and fatal message logged while it lives; one at a time.
    class WarningLog
    {
    public:
        WarningLog();
        ~WarningLog();
        WarningLog(const WarningLog &) = delete;
        WarningLog &operator=(const WarningLog &) = delete;
        [[nodiscard]] QStringList messages() const;
    };
};

// A fixture for views offscreen, over whichever base fixture the test needs: the view of the
// test in `m_view`, closed at the end, and the warnings logged from SetUp to TearDown.
template <typename Base = NorvaneTest> class QmlTest : public Base, public QmlKit
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_log.emplace();
    }
    void TearDown() override
    {
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_failOnWarnings) {
            EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
        }
        m_log.reset();
        Base::TearDown();
    }

    // Any warning logged up to the end of the test, the view's going included, fails it.
    void failOnWarnings() { m_failOnWarnings = true; }
    // A module the views of text import beyond Qt Quick and the theme.
    void importModule(const char *uri) { m_imports += QByteArrayLiteral("import ") + uri + '\n'; }

    [[nodiscard]] QStringList warnings() const { return m_log ? m_log->messages() : QStringList(); }

    // A file of the modules in `m_view`, shown; its root item, or none.
    QQuickItem *showFile(const QString &file,
        QSize size,
        const QVariantMap &initial = {},
        QQuickView::ResizeMode mode = QQuickView::SizeRootObjectToView,
        bool activate = false)
    {
        m_view = fileView(file, size, initial, mode);
        if (!m_view->rootObject())
            return nullptr;
        EXPECT_TRUE(showAndWait(*m_view, activate));
        return m_view->rootObject();
    }
    // QML text after the imports, shown in a view of its own.
    View show(const QByteArray &qml, QSize size, const QVariantMap &initial = {})
    {
        View view = textView(m_imports + qml, size, initial);
        if (view->rootObject()) {
            EXPECT_TRUE(showAndWait(*view));
        }
        return view;
    }

    // Lookups in `m_view`: the visible item of that name among the root's descendants, whether
    // there is one, the first of that name in the visual tree, and the root's first descendant.
    [[nodiscard]] QQuickItem *item(const char *name) const
    {
        return m_view ? visibleChild(m_view->rootObject(), QString::fromLatin1(name)) : nullptr;
    }
    [[nodiscard]] bool shown(const char *name) const { return item(name) != nullptr; }
    [[nodiscard]] QQuickItem *named(const char *name) const
    {
        return m_view ? itemNamed(m_view->rootObject(), QString::fromLatin1(name)) : nullptr;
    }
    using QmlKit::child;
    template <typename T = QQuickItem> [[nodiscard]] T *child(const char *name) const
    {
        return m_view ? child<T>(*m_view, name) : nullptr;
    }

    View m_view;

private:
    QByteArray m_imports = QByteArrayLiteral("import QtQuick\nimport Norvane.Theme\n");
    std::optional<WarningLog> m_log;
    bool m_failOnWarnings = false;
};
