#pragma once

#include "Core/ai/AIService.h"
#include "Core/audio/speech/TimerSource.h"
#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PageNotesLook.h"
#include "Core/store/RowChanges.h"
#include "ui/actions/MeetingRuns.h"
#include "ui/projects/ProjectPageRows.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class AIManager;
class MeetingStore;
class ProfileContext;

// The page of one project: its meetings, open actions and decisions from the store, the AI
// synthesis stored beside the library, the AI comparison of its last two meetings, and its
// dictionary of names. The derived lists follow the store's row signals, and the rows of the
// page's one list are patched where they changed; the rest is the page's own state.
class FolderSummaryViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY listsChanged)
    Q_PROPERTY(ProjectPageRows *rows READ rows CONSTANT)
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY listsChanged)
    Q_PROPERTY(int openCount READ openCount NOTIFY listsChanged)
    Q_PROPERTY(int decisionCount READ decisionCount NOTIFY listsChanged)
    Q_PROPERTY(QString latestTitle READ latestTitle NOTIFY listsChanged)
    Q_PROPERTY(QString previousTitle READ previousTitle NOTIFY listsChanged)
    // While a big project's open actions and decisions are still being made on a worker.
    Q_PROPERTY(bool busy READ busy NOTIFY listsChanged)

    Q_PROPERTY(bool hasSynthesis READ hasSynthesis NOTIFY synthesisChanged)
    Q_PROPERTY(QString synthesis READ synthesisText NOTIFY synthesisChanged)
    Q_PROPERTY(bool synthesisStale READ synthesisStale NOTIFY synthesisChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY synthesisChanged)
    Q_PROPERTY(QString synthError READ synthError NOTIFY synthesisChanged)
    Q_PROPERTY(int synthErrorRemedy READ synthErrorRemedy NOTIFY synthesisChanged)

    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY changesChanged)
    Q_PROPERTY(QString changes READ changesText NOTIFY changesChanged)
    Q_PROPERTY(bool changesLoading READ changesLoading NOTIFY changesChanged)
    Q_PROPERTY(QString changesError READ changesError NOTIFY changesChanged)
    Q_PROPERTY(int changesErrorRemedy READ changesErrorRemedy NOTIFY changesChanged)
    Q_PROPERTY(bool changesCopied READ changesCopied NOTIFY changesChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY changesChanged)

    Q_PROPERTY(QStringList terms READ terms NOTIFY termsChanged)
    Q_PROPERTY(QString newTerm READ newTerm WRITE setNewTerm NOTIFY termsChanged)
    Q_PROPERTY(bool canAddTerm READ canAddTerm NOTIFY termsChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY termsChanged)

public:
    static constexpr int compareLength = 4000;
    static constexpr int maxSuggestions = 12;
    static constexpr int maxTermLength = 40;
    static constexpr int maxTerms = 60;
    static constexpr std::chrono::milliseconds copiedFor{1500};

    struct Services {
        MeetingStore *store = nullptr; // the shared one when none
        AIManager *ai = nullptr; // the shared one when none
        const ProfileContext *profile = nullptr; // the user's profile when none
        TimerSource *timers = nullptr; // Qt's when none
        AIService::Options aiOptions = {};
    };

    explicit FolderSummaryViewModel(QObject *parent = nullptr);
    explicit FolderSummaryViewModel(Services services, QObject *parent = nullptr);
    ~FolderSummaryViewModel() override;

    [[nodiscard]] QString folder() const { return m_folder; }
    void setFolder(const QString &folder);

    // The page came on screen: the synthesis and the terms.
    Q_INVOKABLE void appear();
    // While the page is made: the look at the notes starts, where it runs off the main thread and a
    // worker makes the sections.
    Q_INVOKABLE void lookAhead();
    // After the page's first frame: the store rereads actions and decisions from disk; what
    // changed is patched into the rows.
    Q_INVOKABLE void reloadNotes();

    [[nodiscard]] QColor tint() const { return m_tint; }
    [[nodiscard]] const QList<Meeting> &meetings() const { return m_meetings; }
    // The open actions in the page's order: one of them, and copies of all (for tests).
    [[nodiscard]] ActionItem openAction(qsizetype index) const;
    [[nodiscard]] QList<ActionItem> openActions() const;
    // The decision cards, as their rows hold them.
    [[nodiscard]] QList<ProjectDecisionGroup> groups() const;
    [[nodiscard]] ProjectPageRows *rows() { return &m_rows; }
    [[nodiscard]] QStringList meetingIDs() const;
    [[nodiscard]] QStringList actionIDs() const;
    [[nodiscard]] int meetingCount() const { return static_cast<int>(m_meetings.size()); }
    [[nodiscard]] int openCount() const { return static_cast<int>(m_open.size()); }
    [[nodiscard]] int decisionCount() const { return m_decisionCount; }
    [[nodiscard]] QString latestTitle() const { return m_meetings.value(0).title; }
    [[nodiscard]] QString previousTitle() const { return m_meetings.value(1).title; }

    // Synthesis.
    Q_INVOKABLE void loadSynthesis();
    Q_INVOKABLE void generateSynthesis();
    [[nodiscard]] bool hasSynthesis() const { return m_synthesis.has_value(); }
    [[nodiscard]] QString synthesisText() const { return m_synthesis.value_or(QString()); }
    [[nodiscard]] bool synthesisStale() const { return m_synthesisStale; }
    // While the stored synthesis is checked against the project as it is now.
    [[nodiscard]] bool checkingSynthesis() const { return m_checkingSynthesis; }
    [[nodiscard]] bool generating() const { return m_generating; }
    [[nodiscard]] QString synthError() const { return m_synthError.value_or(QString()); }
    // What a failure offers: 0 nothing, 1 a retry, 2 the AI settings first.
    [[nodiscard]] int synthErrorRemedy() const { return m_synthError ? m_synthRemedy : 0; }
    // "Annulla" of the request under way; its failure is not shown.
    Q_INVOKABLE bool cancelSynthesis();

    // Changes between the last two meetings.
    Q_INVOKABLE void runChanges();
    Q_INVOKABLE void copyChanges();
    [[nodiscard]] bool hasChanges() const { return m_changes.has_value(); }
    [[nodiscard]] QString changesText() const { return m_changes.value_or(QString()); }
    [[nodiscard]] bool changesLoading() const { return m_changesLoading; }
    [[nodiscard]] QString changesError() const { return m_changesError.value_or(QString()); }
    [[nodiscard]] int changesErrorRemedy() const { return m_changesError ? m_changesRemedy : 0; }
    Q_INVOKABLE bool cancelChanges();
    [[nodiscard]] bool changesCopied() const { return m_changesCopied; }
    [[nodiscard]] bool hasKey() const;
    // A meeting's text for the comparison: "notes.md" unless unreadable or blank, else
    // "transcript.txt"; its first 4,000 characters, untrimmed.
    [[nodiscard]] static QString bodyForCompare(const Meeting &meeting);
    // The request's user text: A the older meeting, B the newer.
    [[nodiscard]] static QString changesRequest(const Meeting &latest, const Meeting &previous);

    // Dictionary.
    Q_INVOKABLE void loadTerms();
    Q_INVOKABLE void addTerm();
    Q_INVOKABLE void takeSuggestion(const QString &name);
    Q_INVOKABLE void removeTerm(const QString &term);
    [[nodiscard]] QStringList terms() const { return m_terms; }
    [[nodiscard]] QString newTerm() const { return m_newTerm; }
    void setNewTerm(const QString &text);
    [[nodiscard]] bool canAddTerm() const;
    [[nodiscard]] QStringList suggestions() const;

    // While the open actions and decisions of a big project are still being made.
    [[nodiscard]] bool busy() const { return m_sectionsPending; }
    // Projects of this many meetings or more have their actions and decisions made on a
    // worker; returns the former count.
    static qsizetype setOffThreadFromForTests(qsizetype meetings);

    // The project's date format, "d MMM yyyy".
    [[nodiscard]] static QString dateText(const QDateTime &date);

Q_SIGNALS:
    void folderChanged();
    void listsChanged();
    void synthesisChanged();
    void changesChanged();
    void termsChanged();

private:
    friend struct FolderSummaryTasks;
    // Everything again from the store's lists.
    void recompute();
    // Each list of the page from the store's, as the rows of its section. The meetings say
    // whether the project's set of meetings changed.
    bool recomputeMeetings(QList<ProjectPageRow> &rows);
    void recomputeActions(QList<ProjectPageRow> &rows);
    void recomputeDecisions(QList<ProjectPageRow> &rows);
    // The same, each section patched into the rows shown.
    bool refreshMeetings();
    void refreshActions();
    void refreshDecisions();
    void recomputeTint();
    void onMeetingRows(const RowChanges &changes);
    void onActionRows(const RowChanges &changes);
    void onDecisionRows(const RowChanges &changes);
    // The open actions and the decision cards of a big project, made on a worker from the
    // store's lists as they are now; a change of the store while it works asks again.
    struct Sections;
    [[nodiscard]] bool worthAWorker() const;
    void askSections();
    void takeSections(Sections &sections);
    // Whether a row id of the store ("meeting id|…") belongs to one of the project's meetings.
    [[nodiscard]] bool touchesProject(const RowChanges &changes) const;
    // Whether a change of the store's meetings can change what the page lists.
    [[nodiscard]] bool touchesProjectMeetings(const RowChanges &changes) const;
    // The action at a position, which changed or is new, in its place among the open ones or out.
    void patchAction(qint32 at);
    [[nodiscard]] static ProjectPageRow actionRow(const ActionItem &action, qint32 at);
    void loadAutoNames();
    // The runs of the store's actions as the list is now.
    void ensureRuns();
    // The project's digest (what a synthesis is written from, and its signature), made on a
    // worker thread from the store's lists.
    [[nodiscard]] QFuture<MeetingStore::ProjectDigest> digestLater() const;
    // Saves the list; the chips are what the file holds afterwards. False when refused.
    bool saveTerms(const QStringList &terms);
    [[nodiscard]] MeetingStore &store() const;
    [[nodiscard]] AIManager &ai() const;
    [[nodiscard]] QString profileDirective() const;

    Services m_services;
    QString m_folder;
    QColor m_tint;
    QList<Meeting> m_meetings;
    // The project's meeting ids, made when first asked.
    [[nodiscard]] const QSet<QString> &ids() const;
    mutable std::optional<QSet<QString>> m_ids;
    // The open actions, as positions in the store's list, in the due order.
    std::vector<qint32> m_open;
    MeetingRuns<ActionItem> m_actionRuns;
    bool m_runsBuilt = false; // the runs follow the store's list
    int m_decisionCount = 0;
    ProjectPageRows m_rows;
    quint64 m_sectionsAsked = 0;
    bool m_sectionsPending = false;
    PageNotesLook m_look{true, true};

    std::optional<QString> m_synthesis;
    bool m_synthesisStale = false;
    bool m_checkingSynthesis = false;
    quint64 m_synthesisCheck = 0;
    bool m_generating = false;
    std::optional<QString> m_synthError;
    int m_synthRemedy = 0;
    AIService::StopHandle m_synthStop;

    std::optional<QString> m_changes;
    bool m_changesLoading = false;
    std::optional<QString> m_changesError;
    int m_changesRemedy = 0;
    AIService::StopHandle m_changesStop;
    bool m_changesCopied = false;
    std::vector<std::unique_ptr<TimerSource::Pending>> m_copyWaits;

    QStringList m_terms;
    QString m_newTerm;
    QStringList m_autoNames;
    quint64 m_namesAsked = 0;
    // The owners revision and meetings the suggestions were asked for: an edit that moves
    // neither (a tick) leaves them as they are.
    quint64 m_namesOwners = 0;
};
