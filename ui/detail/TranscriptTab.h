#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class MeetingPageContext;
class MeetingStore;
class RecorderModel;
class TranscriptFormatter;

// The transcript tab of a meeting's page: which form of the transcript it shows (the player over
// the timed segments, the raw text or the formatted prose), the AI format button with its
// progress, and the transcription of a recording that has none.
class TranscriptTab : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool showFormatted READ showFormatted WRITE setShowFormatted NOTIFY changed)
    Q_PROPERTY(QString formatError READ formatError NOTIFY changed)
    Q_PROPERTY(int transcriptView READ transcriptViewRaw NOTIFY changed)
    Q_PROPERTY(bool hasSegments READ hasSegments NOTIFY changed)
    Q_PROPERTY(bool offersFormatPicker READ offersFormatPicker NOTIFY changed)
    Q_PROPERTY(bool offersFormat READ offersFormat NOTIFY changed)
    Q_PROPERTY(bool formatEnabled READ formatEnabled NOTIFY changed)
    Q_PROPERTY(bool formattingThis READ formattingThis NOTIFY changed)
    Q_PROPERTY(QString formatLabel READ formatLabel NOTIFY changed)
    Q_PROPERTY(QString formatHint READ formatHint NOTIFY changed)
    Q_PROPERTY(int aboveCard READ aboveCardRaw NOTIFY changed)
    Q_PROPERTY(QString playerAudioPath READ playerAudioPath NOTIFY changed)
    Q_PROPERTY(QString meetingFolder READ meetingFolder NOTIFY changed)
    Q_PROPERTY(bool recovering READ recovering NOTIFY changed)
    Q_PROPERTY(bool transcribeEnabled READ transcribeEnabled NOTIFY changed)
    Q_PROPERTY(bool showsNoAudioText READ showsNoAudioText NOTIFY changed)

public:
    // What the tab shows: nothing to show, the player over the timed segments, the raw text in
    // its card, or the formatted prose in its card.
    enum class TranscriptView { none = 0, synced = 1, plain = 2, formatted = 3 };
    Q_ENUM(TranscriptView)
    // What stands above the card when the full player does not show.
    enum class AboveCard { nothing = 0, playerBar = 1, heldElsewhere = 2 };
    Q_ENUM(AboveCard)

    // What the page reads from the meeting's folder at every change of the store or the recorder.
    struct Files {
        bool hasTranscript = false; // "transcript.txt" holds text
        bool hasAudio = false; // a recording that plays
        bool recoverableAudio = false; // tracks a transcription can start from
    };

    TranscriptTab(const MeetingPageContext &context,
        MeetingStore *store,
        TranscriptFormatter *formatter,
        QObject *parent = nullptr);

    // The page's load: "transcript-formatted.txt" read anew.
    void load();
    // The page read its files again: the segments are counted again when their file changed.
    void setFiles(const Files &files);
    // Re-reads what the tab derives from the folder (the segments, where the audio is).
    void refresh();

    bool showFormatted() const { return m_showFormatted; }
    void setShowFormatted(bool on);
    QString formatError() const { return m_formatError.value_or(QString()); }
    QString formattedTranscript() const { return m_formatted; }
    // The prose is chosen and there: the page shows it in place of the raw text.
    bool showsFormattedText() const { return m_showFormatted && !m_formatted.isEmpty(); }

    TranscriptView transcriptView() const;
    int transcriptViewRaw() const { return int(transcriptView()); }
    bool hasSegments() const { return m_segmentCount > 0; }
    bool offersFormatPicker() const { return !m_formatted.isEmpty(); }
    bool offersFormat() const;
    bool formatEnabled() const;
    bool formattingThis() const;
    QString formatLabel() const;
    // "Formatto… 3/7" while this meeting formats (never past the total), else what a run would do.
    [[nodiscard]] static QString formatButtonLabel(bool formatting, int done, int total, bool hasFormatted);
    QString formatHint() const;
    AboveCard aboveCard() const;
    int aboveCardRaw() const { return int(aboveCard()); }
    // The playable recording, else the folder's "mixed_16k.wav".
    QString playerAudioPath() const;
    QString meetingFolder() const;
    bool recovering() const { return m_recovering; }
    bool transcribeEnabled() const;
    bool showsNoAudioText() const { return !m_files.recoverableAudio && !m_files.hasAudio; }

    // The format button: starts the shared formatter on this meeting, or shows why it refused.
    Q_INVOKABLE void formatTranscript();
    // "Annulla" of this meeting's formatting; what it saved stays for the next run.
    Q_INVOKABLE bool cancelFormat();
    // "Trascrivi l'audio": the recorder transcribes the recording; refused (false) while one
    // started here is running.
    Q_INVOKABLE bool runTranscribe();

Q_SIGNALS:
    void changed();
    // The prose, the choice of form or the last run's error changed.
    void formatChanged();
    // The text the page shows as the transcript may have changed with them.
    void shownTextChanged();
    // A transcription started here ended, well or not: the page reads its files again.
    void transcribed();

private:
    void onFormatterChanged();
    void setRecovering(bool on);
    [[nodiscard]] QString path(const QString &file) const;
    static QCoro::Task<> recoverInBackground(
        QPointer<TranscriptTab> tab, QPointer<RecorderModel> recorder, QString folder);

    const MeetingPageContext &m_context;
    QPointer<MeetingStore> m_store;
    QPointer<TranscriptFormatter> m_formatter;
    Files m_files;
    QString m_formatted;
    bool m_showFormatted = true;
    std::optional<QString> m_formatError;
    bool m_recovering = false;
    // The formatter's meeting before its last change.
    std::optional<QString> m_formatterMeeting;
    // "transcript.json" as last counted, known by its size and time.
    qint64 m_segmentsSize = -1;
    qint64 m_segmentsTime = -1;
    qsizetype m_segmentCount = 0;
    bool m_audioHeldElsewhere = false;
};
