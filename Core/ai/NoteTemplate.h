#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// How the AI shapes the note of one kind of meeting: its Markdown headings, what it leaves
// out and how the recorded material is called. Six templates are built in.
struct NoteTemplate {
    QString id;
    QString name;
    QString structure;
    QString sourceNoun;
    QString focusRule;

    friend bool operator==(const NoteTemplate &, const NoteTemplate &) = default;

    // The six built-ins, in picker order; created once, on first use.
    [[nodiscard]] static const QList<NoteTemplate> &all();
    [[nodiscard]] static const NoteTemplate &generale(); // also the fallback for an unknown id
    [[nodiscard]] static const NoteTemplate &riunione();
    [[nodiscard]] static const NoteTemplate &lezione();
    [[nodiscard]] static const NoteTemplate &commerciale();
    [[nodiscard]] static const NoteTemplate &intervista();

    [[nodiscard]] QString systemPrompt() const;

    // For the lesson template: the first "# " line gets " · " and the date ("d MMMM" in the
    // interface language) unless it already carries it. Any other text comes back unchanged.
    [[nodiscard]] static QString datingLessonTitle(
        const QString &text, const QString &templateID, const QDateTime &date);
};
