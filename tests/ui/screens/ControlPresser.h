#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QQuickItem;
class QQuickWindow;

// Presses every control of a loaded view as a person would reach it: each button of the view
// once, and every item of each menu, submenu or popup a press opens, the menu opened again
// before each item. A row that offers a context menu (its openMenu()) has it opened and its
// items pressed the same way. Between presses the popups and dialogs it opened are closed, a
// modal widget dialog (print) is dismissed, and the desktop opens no address.
class ControlPresser : public QObject
{
    Q_OBJECT

public:
    explicit ControlPresser(QQuickWindow &window, QObject *parent = nullptr);
    ~ControlPresser() override;

    // Presses everything under the window's content, in the order of the tree or backwards;
    // returns how many presses were made. skipped() counts the controls an earlier press hid
    // (another tab chosen): a second, backward pass over a fresh view reaches them first.
    int pressAll(bool backwards = false);
    [[nodiscard]] int skipped() const { return m_skipped; }
    // What was pressed, in order ("label" or "menu › item"), and what the desktop was asked to open.
    [[nodiscard]] const QStringList &pressed() const { return m_pressed; }
    [[nodiscard]] const QList<QUrl> &opened() const { return m_opened; }

public Q_SLOTS:
    // The desktop's URL handler while pressing: noted, never opened.
    void openUrl(const QUrl &url);

private:
    using Chain = QList<int>; // the base control, then the index among the popups' controls at each level

    [[nodiscard]] QList<QQuickItem *> baseControls() const;
    [[nodiscard]] QList<QQuickItem *> popupControls() const;
    void explore(const Chain &chain, const QString &label, int depth);
    // Presses the chain again; `beforeLast` gets the popups' controls before its last press.
    bool replay(const Chain &chain, QList<QQuickItem *> &beforeLast);
    void press(QQuickItem *control);
    void closeAll();
    [[nodiscard]] static QString labelOf(const QQuickItem *control);

    QQuickWindow &m_window;
    QList<QPointer<QQuickItem>> m_base;
    QStringList m_pressed;
    QList<QUrl> m_opened;
    int m_skipped = 0;
    int m_limit = 600; // presses per view: a view that keeps opening new things stops here
};
