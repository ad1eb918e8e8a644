#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// How many meetings the trash and the notebook hold. Counted from the folders' names on the
// thread pool when the library is loaded, and moved along at once by the store's own moves, so
// that nobody lists the two folders (and reads every trashed meeting's files) to count them.
// Main thread only; `context` receives the counts that come back.
class ShelfCounts
{
public:
    ShelfCounts(QObject *context, std::function<void()> changed);

    [[nodiscard]] int trash() const { return m_trash; }
    [[nodiscard]] int notebook() const { return m_notebook; }

    // Counts both folders again off the main thread; the answer is kept only when no move was
    // made meanwhile, else they are counted once more.
    void recount(const std::optional<QString> &trashDir, const std::optional<QString> &notebookDir);
    // The same for "_Cestino" and "_Taccuino" under `root`, where they are: a load makes no folder.
    void recountIn(const QString &root);
    // A move the store made: the folders' names are counted as they are now, after it.
    void moved(int trashDelta, int notebookDelta);

private:
    void ask(const std::optional<QString> &trashDir, const std::optional<QString> &notebookDir);
    void set(int trash, int notebook);

    QObject *m_context;
    std::function<void()> m_changed;
    int m_trash = 0;
    int m_notebook = 0;
    // The latest count asked for, and the moves made: a count answers only when it is the latest
    // and no move was made while it ran.
    quint64 m_asked = 0;
    quint64 m_moves = 0;
    std::optional<QString> m_trashDir;
    std::optional<QString> m_notebookDir;
    // Set by `recountIn`: a count taken again looks for the two folders anew, since the move
    // that made it stale may have made the folder too.
    std::optional<QString> m_root;
};
