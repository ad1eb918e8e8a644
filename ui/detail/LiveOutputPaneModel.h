#pragma once

#include "ui/theme/TextSize.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the live output pane shows of a session: the transcript as it grows, and once the session
// has an AI note, the note or the transcript as the window's view mode says. The pane owns no
// data; its only write is the window's view mode, which it asks for through viewModeChosen.
class LiveOutputPaneModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(QString transcript READ transcript WRITE setTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY shownChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY shownChanged)
    Q_PROPERTY(Content content READ content NOTIFY shownChanged)
    Q_PROPERTY(bool showsCopy READ showsCopy NOTIFY shownChanged)
    Q_PROPERTY(int bodyPixelSize READ bodyPixelSize NOTIFY bodyPixelSizeChanged)

public:
    // The window's view mode as the meeting page shares it (an int, as the page takes it).
    enum Mode {
        NotesMode = 0,
        TranscriptMode = 1,
    };
    Q_ENUM(Mode)

    // What the content area holds.
    enum class Content {
        Placeholder, // nothing to show yet: "In ascolto…"
        Note, // the AI note, rendered
        Text, // the transcript (or a note-less session's text), verbatim
    };
    Q_ENUM(Content)

    explicit LiveOutputPaneModel(QObject *parent = nullptr);

    [[nodiscard]] QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    [[nodiscard]] QString transcript() const { return m_transcript; }
    void setTranscript(const QString &transcript);
    [[nodiscard]] int viewMode() const { return m_viewMode; }
    void setViewMode(int mode);

    // The note counts once it holds more than white space and line breaks.
    [[nodiscard]] bool hasNotes() const { return m_hasNotes; }
    // The note when there is one and the note is chosen, else the transcript; never trimmed.
    [[nodiscard]] QString currentText() const;
    [[nodiscard]] Content content() const;
    [[nodiscard]] bool showsCopy() const { return !currentText().isEmpty(); }

    // The size of plain note and transcript text for a text size, in points.
    [[nodiscard]] static double bodySize(TextSize size);
    // The same for the theme's current size, in whole pixels (a font's pixel size is whole).
    [[nodiscard]] int bodyPixelSize() const;

    // A segment of the picker chosen.
    Q_INVOKABLE void choose(int mode);
    // Replaces the clipboard's whole content with the text in view, as plain text.
    Q_INVOKABLE void copy() const;

Q_SIGNALS:
    void notesChanged();
    void transcriptChanged();
    void viewModeChanged();
    void shownChanged();
    void bodyPixelSizeChanged();
    void viewModeChosen(int mode);

private:
    QString m_notes;
    QString m_transcript;
    int m_viewMode = NotesMode;
    bool m_hasNotes = false;
};
