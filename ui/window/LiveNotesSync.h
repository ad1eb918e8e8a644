#pragma once

#include "Core/recorder/RecorderModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QTextDocument;

// Keeps a text editor and the recorder's live notes equal in both directions, keystroke by
// keystroke, without a binding: each edit is written to the recorder, whose echo is then
// ignored, and a text the recorder publishes on its own is spliced into the document where it
// differs, so the caret stays where the user left it. A text the editor merely shows differently
// (line separators, line ends) is never written back until the user edits it.
class LiveNotesSync : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    // The smallest replacement that turns `from` into `to`: the differing middle, never
    // splitting a surrogate pair.
    struct Splice {
        qsizetype start = 0;
        qsizetype removed = 0;
        QString inserted;

        friend bool operator==(const Splice &, const Splice &) = default;
    };
    [[nodiscard]] static Splice splice(const QString &from, const QString &to);

    // The document's text as the notes keep it: paragraph and line separators as line feeds,
    // no-break spaces kept.
    [[nodiscard]] static QString notesText(const QTextDocument &document);
    // A text as the document shows it once inserted: every break the document makes a new
    // paragraph of (CR LF, CR, the separators) as a line feed.
    [[nodiscard]] static QString shownForm(const QString &text);

    explicit LiveNotesSync(QObject *parent = nullptr);

    [[nodiscard]] RecorderModel *recorder() const { return m_recorder; }
    void setRecorder(RecorderModel *recorder);
    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);

Q_SIGNALS:
    void recorderChanged();
    void documentChanged();

private:
    [[nodiscard]] QTextDocument *textDocument() const;
    void edited();
    void published();

    QPointer<RecorderModel> m_recorder;
    QPointer<QQuickTextDocument> m_document;
    QString m_shown; // the document's text as last seen
    std::optional<QString> m_source; // the recorder's text that m_shown stands for
    bool m_applying = false;
};
