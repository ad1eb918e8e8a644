/*
 * Carries text between a QTextDocument and the recorder's live notes. edited() pushes real text
 * changes to the recorder, while published() splices only the differing span into the document.
 * Each returns early by comparing against m_shown or m_source. Binding either side clears m_source
 * and calls published(), so once both are set the recorder's text replaces what the document held.
 */
#include "ui/window/LiveNotesSync.h"

#include "Core/recorder/RecorderModel.h"

#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

LiveNotesSync::LiveNotesSync(QObject *parent)
    : QObject(parent)
{
}

LiveNotesSync::Splice LiveNotesSync::splice(const QString &from, const QString &to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype prefix = 0;
    while (prefix < shorter && from.at(prefix) == to.at(prefix))
        ++prefix;
    // A match ending on a high surrogate differs in the low half, so the whole pair is replaced:
    // D83D DE00 to D83D DE01 gives prefix 0 and removed 2.
    if (prefix > 0 && from.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    // The bound keeps the suffix from overlapping the prefix: "aa" to "aaa" gives prefix 2, suffix
    // 0 and inserts "a" at 2.
    while (suffix < shorter - prefix && from.at(from.size() - 1 - suffix) == to.at(to.size() - 1 - suffix))
        ++suffix;
    if (suffix > 0 && from.at(from.size() - suffix).isLowSurrogate())
        --suffix;
    return {prefix, from.size() - prefix - suffix, to.mid(prefix, to.size() - prefix - suffix)};
}

QString LiveNotesSync::notesText(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QString LiveNotesSync::shownForm(const QString &text)
{
    QString out = text;
    // Must run before the lone CR is replaced, or each CR LF would become two line feeds.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar breaking : {QChar(u'\r'),
             QChar(QChar::ParagraphSeparator),
             QChar(QChar::LineSeparator),
             QChar(u'\uFDD0'),
             QChar(u'\uFDD1')})
        out.replace(breaking, u'\n');
    return out;
}

void LiveNotesSync::setRecorder(RecorderModel *recorder)
{
    if (m_recorder == recorder)
        return;
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (recorder)
        connect(recorder, &RecorderModel::liveNotesChanged, this, &LiveNotesSync::published);
    m_source.reset();
    Q_EMIT recorderChanged();
    published();
}

void LiveNotesSync::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    if (QTextDocument *old = textDocument())
        disconnect(old, nullptr, this, nullptr);
    m_document = document;
    if (QTextDocument *doc = textDocument()) {
        connect(doc, &QTextDocument::contentsChanged, this, &LiveNotesSync::edited);
        // Taken at binding so that a later format-only change is not mistaken for an edit.
        m_shown = notesText(*doc);
    }
    m_source.reset();
    Q_EMIT documentChanged();
    published();
}

QTextDocument *LiveNotesSync::textDocument() const
{
    return m_document ? m_document->textDocument() : nullptr;
}

void LiveNotesSync::edited()
{
    QTextDocument *doc = textDocument();
    if (m_applying || !doc || !m_recorder)
        return;
    const QString text = notesText(*doc);
    // A change of layout or format only, or our own splice.
    if (text == m_shown)
        return;
    m_shown = text;
    // Set before the call below, so that an echo arriving during it finds m_source equal and
    // stops.
    m_source = text;
    m_recorder->setLiveNotes(text);
}

void LiveNotesSync::published()
{
    QTextDocument *doc = textDocument();
    if (!doc || !m_recorder)
        return;
    const QString notes = m_recorder->liveNotes();
    // The echo of the user's own edit, or nothing new.
    if (m_source == notes)
        return;
    // notesText() swaps one character for one, so these offsets are also cursor positions.
    const Splice change = splice(notesText(*doc), shownForm(notes));
    // Recorded even when no splice follows, as when the notes differ from the document only in
    // line ends.
    m_source = notes;
    if (change.removed == 0 && change.inserted.isEmpty())
        return;
    // The edit block emits contentsChanged, which would otherwise send the shown form back to the
    // recorder as a user edit.
    m_applying = true;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(int(change.start));
    cursor.setPosition(int(change.start + change.removed), QTextCursor::KeepAnchor);
    cursor.insertText(change.inserted);
    cursor.endEditBlock();
    m_applying = false;
    m_shown = notesText(*doc);
}
