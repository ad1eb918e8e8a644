#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

class QQuickItem;
class QQuickWindow;

// Presses every control of a loaded view as a person would reach it: each button of the view
// once, and every item of each menu, submenu or popup a press opens, the menu opened again
// before each item. A row that offers a context menu (its openMenu()) has it opened and its
// items pressed the same way. Between presses the popups and dialogs it opened are closed, a
// modal widget dialog (print) is dismissed, and the desktop opens no address.
// Each text field the view shows, or a press brings up, is clicked and typed into, and must
// take the text (then it is erased again); the pointer goes over each row of each list, and the
// controls that hovering shows must lie on that row. Each popup a press opens has its texts
// read against what lies behind them, light and dark, and a menu of choices must mark the
// chosen item alone. What does not is told by problems().
class ControlPresser : public QObject
{
    Q_OBJECT

public:
    explicit ControlPresser(QQuickWindow &window, QObject *parent = nullptr);
    ~ControlPresser() override;

    // Presses everything under the window's content, in the order of the tree or backwards,
    // but the controls at the places in `done` (their index among the view's controls, which a
    // fresh view of the same fixture repeats); returns how many presses were made. skipped()
    // counts the controls an earlier press hid or took away (another tab chosen, the trash
    // emptied): a further pass over a fresh view reaches them.
    int pressAll(bool backwards = false, const QSet<int> &done = {});
    [[nodiscard]] int skipped() const { return m_skipped; }
    // The places of the controls pressed.
    [[nodiscard]] const QSet<int> &pressedPlaces() const { return m_pressedPlaces; }
    // What was pressed, in order ("label" or "menu › item"), and what the desktop was asked to open.
    [[nodiscard]] const QStringList &pressed() const { return m_pressed; }
    [[nodiscard]] const QList<QUrl> &opened() const { return m_opened; }
    // Moves the pointer over each row shown of each list of the view; returns the rows hovered.
    int hoverRows();
    // For a view that selects: clicks each button of each row shown, where it shows, twice. The
    // first click must pick the row and the second let it go, neither opening a popup; returns
    // the buttons clicked.
    int clickRowsWhileSelecting();
    // The text fields and rows that did not behave, one line each.
    [[nodiscard]] const QStringList &problems() const { return m_problems; }
    [[nodiscard]] int typed() const { return int(m_typedPlaces.size()); }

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
    // Each menu of choices among the popups a press opened marks one item, the chosen one.
    void checkChoices(const QList<QQuickItem *> &popups, const QString &where);
    // Every text of those popups reads against what lies behind it, in the appearance shown and
    // in the other one.
    void checkContrast(const QList<QQuickItem *> &popups, const QString &where);
    void closeAll();
    // Every text field shown that was not typed into yet: clicked, typed into, then erased.
    void typeIntoNewFields(const QString &where);
    void typeInto(QQuickItem *field, const QString &where);
    void movePointer(QPointF at);
    void clickAt(QPointF at);
    [[nodiscard]] static QString labelOf(const QQuickItem *control);

    QQuickWindow &m_window;
    QList<QPointer<QQuickItem>> m_base;
    QStringList m_pressed;
    QList<QUrl> m_opened;
    QStringList m_problems;
    QList<QPointer<QQuickItem>> m_typed;
    QSet<QString> m_typedPlaces;
    int m_skipped = 0;
    QSet<int> m_pressedPlaces;
    int m_limit = 600; // presses per view: a view that keeps opening new things stops here
};
