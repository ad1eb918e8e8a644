#pragma once

#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/PageNotesLook.h"
#include "Core/store/RowChanges.h"
#include "ui/actions/DecisionRowsModel.h"
#include "ui/actions/MeetingRuns.h"
#include "ui/actions/ProjectChoicesModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class MeetingStore;

// The decisions page: what it shows (project filter, one card per meeting, the last 90 days or
// everything, months), and the project popover. It follows the store's row signals: a change of
// a shown meeting's title, project chip or decisions is patched into its card; meetings that come,
// go, move between projects or change date derive the list again, applied by keys so that only
// the rows that changed move. A big list is made on a worker from shared copies of the store's
// lists, its first rows at once; a change made meanwhile asks for it again. One worker at a time:
// requests that come while it works are met by one more pass, from the store as it is then,
// and a pass that a newer request has overtaken stops.
class DecisionsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folderText WRITE setFolderText NOTIFY folderChanged)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY folderChanged)
    Q_PROPERTY(bool folderHasColor READ folderHasColor NOTIFY derivedChanged)
    Q_PROPERTY(QColor folderColor READ folderColor NOTIFY derivedChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(bool showPicker READ showPicker WRITE setShowPicker NOTIFY showPickerChanged)
    Q_PROPERTY(QString pickerQuery READ pickerQuery WRITE setPickerQuery NOTIFY pickerQueryChanged)
    Q_PROPERTY(bool hasDecisions READ hasDecisions NOTIFY derivedChanged)
    Q_PROPERTY(bool showFilter READ showFilter NOTIFY derivedChanged)
    Q_PROPERTY(bool nothingToShow READ nothingToShow NOTIFY derivedChanged)
    Q_PROPERTY(int olderCount READ olderCount NOTIFY derivedChanged)
    Q_PROPERTY(bool showOlderButton READ showOlderButton NOTIFY derivedChanged)
    Q_PROPERTY(DecisionRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(ProjectChoicesModel *projects READ projects CONSTANT)

public:
    // The shared store and clock unless told otherwise.
    explicit DecisionsViewModel(QObject *parent = nullptr);
    DecisionsViewModel(MeetingStore &store, const Clock &clock, QObject *parent = nullptr);
    ~DecisionsViewModel() override;

    [[nodiscard]] const std::optional<QString> &folder() const { return m_folder; }
    void setFolder(const std::optional<QString> &folder);
    [[nodiscard]] QString folderText() const { return m_folder.value_or(QString()); }
    void setFolderText(const QString &folder);
    [[nodiscard]] bool hasFolder() const { return m_folder.has_value(); }
    [[nodiscard]] bool folderHasColor() const;
    [[nodiscard]] QColor folderColor() const;

    [[nodiscard]] bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    [[nodiscard]] bool showPicker() const { return m_showPicker; }
    void setShowPicker(bool showPicker);
    [[nodiscard]] QString pickerQuery() const { return m_pickerQuery; }
    void setPickerQuery(const QString &query);

    [[nodiscard]] bool hasDecisions() const { return m_hasDecisions; }
    [[nodiscard]] bool showFilter() const { return m_showFilter; }
    [[nodiscard]] bool nothingToShow() const { return m_shownGroups == 0 && !m_pending; }
    [[nodiscard]] int olderCount() const { return m_olderCount; }
    [[nodiscard]] bool showOlderButton() const { return !m_showAll && m_olderCount > 0; }

    [[nodiscard]] DecisionRowsModel *rows() { return &m_rows; }
    [[nodiscard]] ProjectChoicesModel *projects() { return &m_projects; }

    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // After the page's first frame: the store rebuilds its decisions (nothing when nothing
    // changed); what changed is patched into the cards.
    Q_INVOKABLE void appeared();
    // A popover row: sets the filter (empty: all projects), closes the popover, empties the query.
    Q_INVOKABLE void choose(const QString &project);
    Q_INVOKABLE void clearFilter() { setFolder(std::nullopt); }
    Q_INVOKABLE void showOlder() { setShowAll(true); }

    // A big list is made on a worker, its first rows at once.
    [[nodiscard]] bool busy() const { return m_pending; }
    // From how many decisions the list is made on a worker; the old value.
    static qsizetype setOffThreadFromForTests(qsizetype decisions);
    // How many passes over the whole list workers have begun, of every page.
    static quint64 workerPassesForTests();

    // The projects the popover lists for a query, in the store's order.
    [[nodiscard]] static QStringList matchingProjects(const QStringList &projects, const QString &query);

Q_SIGNALS:
    void folderChanged();
    void showAllChanged();
    void showPickerChanged();
    void pickerQueryChanged();
    void derivedChanged();

private:
    // The rows and counts of a list; `firstRows` >= 0: only that many rows, in order (none
    // when the meetings are not), and `complete` when they are the whole list.
    struct Derived {
        QList<DecisionLine> rows;
        qsizetype shown = 0;
        qsizetype older = 0;
        bool complete = false;
        MeetingRuns<DecisionItem> runs;
        bool hasRuns = false;
    };
    // With `stale`, stops (with nothing) once it says the list is no longer wanted.
    [[nodiscard]] static Derived lines(const QList<DecisionItem> &all,
        const QList<Meeting> &meetings,
        const std::optional<QString> &folder,
        bool showAll,
        qint64 cutoff,
        qsizetype firstRows,
        const std::function<bool()> &stale = {});

    void connectStore();
    // `fresh`: the filter changed, the rows shown are of another list.
    void derive(bool fresh = true);
    // The whole list of the request asked last, on a worker.
    void work();
    void take(Derived derived);
    void onDecisionRows(const RowChanges &changes);
    void onMeetingRows(const RowChanges &changes);
    // The card of a meeting, made again from the store, in place; false when the list must be
    // derived again.
    [[nodiscard]] bool patchCard(const QString &meetingID);
    [[nodiscard]] qsizetype cardRow(const QString &meetingID) const;
    void deriveChoices();
    [[nodiscard]] std::optional<QColor> projectColor(const std::optional<QString> &project) const;

    QPointer<MeetingStore> m_store;
    PageNotesLook m_look{false, true};
    const Clock *m_clock;
    std::optional<QString> m_folder;
    bool m_showAll = false;
    bool m_showPicker = false;
    QString m_pickerQuery;

    bool m_hasDecisions = false;
    bool m_showFilter = false;
    int m_shownGroups = 0;
    int m_olderCount = 0;
    DecisionRowsModel m_rows;
    ProjectChoicesModel m_projects;
    MeetingRuns<DecisionItem> m_runs;
    bool m_runsValid = false; // the runs are of the store's list as it is
    quint64 m_asked = 0;
    // The request asked last, as a worker reads it: a pass of an older one stops.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    bool m_working = false; // a worker's pass runs, of the latest request or not
    bool m_pending = false; // a worker makes the list
    bool m_pendingFirst = false; // only its first rows are shown
};
