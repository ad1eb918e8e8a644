#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ContentViewModel;
class DraftCache;
class FolderRevealer;

// The sidebar's selection bar: what the selected meetings can be, and what happens to all of
// them at once (moved into a project or out of every one, exported as Markdown files, moved
// to the trash). The selection itself is the window's (`selecting`, `selectedIDs`).
class SelectionBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the window's model holds it")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(bool canSelectAll READ canSelectAll NOTIFY changed)
    Q_PROPERTY(QStringList projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(QString exportPrompt READ exportPrompt CONSTANT)
    Q_PROPERTY(QString exportResult READ exportResult NOTIFY exportResultChanged)

public:
    struct ExportCounts {
        int written = 0;
        int failed = 0;
    };

    explicit SelectionBarModel(ContentViewModel &view);
    ~SelectionBarModel() override;

    // Where an open page's drafts are written before its meeting moves (default: the shared one).
    void setDrafts(DraftCache *drafts);
    // How the export folder is shown (default: the desktop's file manager).
    void setRevealer(std::shared_ptr<FolderRevealer> revealer) { m_revealer = std::move(revealer); }

    // The search's hits in hit order while the search field holds text; otherwise every meeting,
    // those of collapsed and hidden projects too.
    [[nodiscard]] QList<Meeting> selectableMeetings() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString trashTitle() const;
    [[nodiscard]] bool allSelected() const;
    [[nodiscard]] bool canSelectAll() const;
    [[nodiscard]] QStringList projects() const;
    [[nodiscard]] static QString exportPrompt();

    // Nothing selected when all are, else exactly the selectable meetings.
    Q_INVOKABLE void toggleAll();
    // "Fine".
    Q_INVOKABLE void finish();
    // Every selected meeting into the project (empty: out of every project), with one reload;
    // selection mode ends.
    Q_INVOKABLE void moveSelected(const QString &project);
    // One Markdown file per selected meeting that holds text (LibraryExport), in the store's order.
    ExportCounts exportSelected(const QString &folder);
    // The folder chosen in the panel: the export, the folder shown when something was written,
    // selection mode ended; the failure alert's text, or empty when nothing failed.
    Q_INVOKABLE QString exportTo(const QUrl &folder);
    [[nodiscard]] static QString failureBody(const ExportCounts &counts);
    // Why nothing could be written into `folder`: a folder that is not there, else a full disk.
    [[nodiscard]] static QString failureBody(const ExportCounts &counts, const QString &folder);
    // What the last export wrote and where ("3 note esportate in ~/Documenti."); empty before one,
    // and after one that wrote nothing.
    [[nodiscard]] QString exportResult() const { return m_exportResult; }
    [[nodiscard]] static QString resultText(int written, const QString &folder);
    // "Elimina": asks for the confirmation.
    Q_INVOKABLE void askToTrash();
    // The confirmation's "Sposta nel cestino". A meeting whose open page cannot write its drafts
    // stays, and a notice names it; the others move, with one reload.
    Q_INVOKABLE void trashSelected();

Q_SIGNALS:
    void changed();
    void projectsChanged();
    void exportResultChanged();

private:
    void invalidate();
    [[nodiscard]] const QStringList &selectableIDs() const;
    [[nodiscard]] qsizetype selectableCount() const;
    void end();

    ContentViewModel &m_view;
    QPointer<DraftCache> m_drafts;
    std::shared_ptr<FolderRevealer> m_revealer;
    mutable std::optional<QStringList> m_selectable;
    QString m_exportResult;
};
