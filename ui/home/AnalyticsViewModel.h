#pragma once

#include "Core/store/AnalyticsDigest.h"
#include "Core/store/PageNotesLook.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Clock;
class MeetingStore;
class ThemeManager;

// The statistics page: the period shown (day, week or month around an anchor) and every figure,
// chart input and breakdown of it, recomputed whenever the period, the anchor, the theme or the
// store's lists change. It reads the store and changes nothing.
class AnalyticsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString period READ periodName WRITE setPeriodName NOTIFY changed)
    Q_PROPERTY(QDateTime anchor READ anchor NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QString hoursText READ hoursText NOTIFY changed)
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY changed)
    Q_PROPERTY(QString meetingsCaption READ meetingsCaption NOTIFY changed)
    Q_PROPERTY(int openCount READ openCount NOTIFY changed)
    Q_PROPERTY(int closedCount READ closedCount NOTIFY changed)
    Q_PROPERTY(int decisionCount READ decisionCount NOTIFY changed)
    Q_PROPERTY(QString decisionsCaption READ decisionsCaption NOTIFY changed)
    Q_PROPERTY(QString hoursTitle READ hoursTitle NOTIFY changed)
    Q_PROPERTY(QVariantList bins READ binsForQml NOTIFY changed)
    Q_PROPERTY(QVariantList projectRows READ projectRowsForQml NOTIFY changed)
    Q_PROPERTY(QVariantList donutValues READ donutValues NOTIFY changed)
    Q_PROPERTY(QVariantList donutColors READ donutColors NOTIFY changed)
    Q_PROPERTY(QVariantList peopleRows READ peopleRowsForQml NOTIFY changed)

public:
    static constexpr int maxRows = 8;
    static constexpr int maxProjects = 5;

    // The shared store, clock and theme.
    explicit AnalyticsViewModel(QObject *parent = nullptr);
    AnalyticsViewModel(MeetingStore &store, Clock &clock, ThemeManager *theme, QObject *parent = nullptr);

    [[nodiscard]] AnalyticsPeriod period() const { return m_period; }
    void setPeriod(AnalyticsPeriod period);
    [[nodiscard]] QString periodName() const;
    void setPeriodName(const QString &name);
    [[nodiscard]] QDateTime anchor() const { return m_anchor; }

    // Moves the anchor by n days, weeks or months, keeping the time of day; a month past the end
    // of a shorter one lands on its last day. No resulting date: the anchor stays.
    Q_INVOKABLE void shift(int steps);
    // "Oggi": the anchor back to now; the period stays.
    Q_INVOKABLE void today();
    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // The page came on screen: actions, then decisions, as they are on disk now.
    Q_INVOKABLE void appear();

    [[nodiscard]] const AnalyticsRange &range() const { return m_range; }
    [[nodiscard]] QString rangeLabel() const { return m_range.label; }
    [[nodiscard]] QString hoursText() const { return m_hoursText; }
    [[nodiscard]] int meetingCount() const { return m_meetingCount; }
    [[nodiscard]] QString meetingsCaption() const;
    [[nodiscard]] int openCount() const { return m_open; }
    [[nodiscard]] int closedCount() const { return m_closed; }
    [[nodiscard]] int decisionCount() const { return m_decisionCount; }
    [[nodiscard]] QString decisionsCaption() const;
    [[nodiscard]] QString hoursTitle() const;

    [[nodiscard]] const QList<AnalyticsBin> &bins() const { return m_bins; }
    [[nodiscard]] const QList<AnalyticsSlice> &projectSlices() const { return m_projects; }
    [[nodiscard]] const QList<AnalyticsSlice> &peopleSlices() const { return m_people; }
    // The colour of the project slice at a position: the accent, fading with the rank.
    [[nodiscard]] QColor sliceColor(qsizetype position) const;

    [[nodiscard]] QVariantList binsForQml() const { return m_binsForQml; }
    [[nodiscard]] QVariantList projectRowsForQml() const { return m_projectRows; }
    [[nodiscard]] QVariantList donutValues() const { return m_donutValues; }
    [[nodiscard]] QVariantList donutColors() const { return m_donutColors; }
    [[nodiscard]] QVariantList peopleRowsForQml() const { return m_peopleRows; }

    // The ranked rows of a breakdown: at most 8, each bar a fraction of the largest value.
    [[nodiscard]] static QVariantList rows(const QList<AnalyticsSlice> &slices, const QList<QColor> &dots);

    // Whether figures are being worked out off the main thread (a range that holds much).
    [[nodiscard]] bool busy() const { return m_running || m_pending; }

    // The figures of a range from the items in it.
    struct Figures {
        double hours = 0;
        int meetings = 0;
        int decisions = 0;
        int open = 0;
        int closed = 0;
        QList<AnalyticsBin> bins;
        QList<AnalyticsSlice> projects;
        QList<AnalyticsSlice> people;
    };
    [[nodiscard]] static Figures figures(const QList<Meeting> &meetings,
        const QList<ActionItem> &actions,
        const QList<DecisionItem> &decisions,
        AnalyticsPeriod period,
        const AnalyticsRange &range,
        const QHash<QString, QString> &aliasMap);
    // Past this many items in a range, its figures are worked out off the main thread.
    static constexpr qsizetype defaultSyncLimit = 4000;
    void setSyncLimit(qsizetype limit) { m_syncLimit = limit; }

Q_SIGNALS:
    void changed();
    void busyChanged();

private:
    void recompute();
    void show(const Figures &figures);
    void run();
    [[nodiscard]] QColor accent() const;

    MeetingStore &m_store;
    PageNotesLook m_look{true, true};
    Clock &m_clock;
    QPointer<ThemeManager> m_theme;
    AnalyticsPeriod m_period = AnalyticsPeriod::week;
    QDateTime m_anchor;

    AnalyticsRange m_range;
    QString m_hoursText;
    int m_meetingCount = 0;
    int m_open = 0;
    int m_closed = 0;
    int m_decisionCount = 0;
    QList<AnalyticsBin> m_bins;
    QList<AnalyticsSlice> m_projects;
    QList<AnalyticsSlice> m_people;
    QVariantList m_binsForQml;
    QVariantList m_projectRows;
    QVariantList m_donutValues;
    QVariantList m_donutColors;
    QVariantList m_peopleRows;
    qsizetype m_syncLimit = defaultSyncLimit;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pending = false;
};
