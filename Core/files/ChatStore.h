#pragma once

#include "Core/files/QAPair.h"

#include <QList>
#include <QString>
#include <QStringList>

// "chat.json" of a meeting folder: the questions asked about the meeting, with their answers.
namespace ChatStore {

// In file order, each pair with a new id; a missing, unreadable or malformed file gives the empty list.
[[nodiscard]] QList<QAPair> load(const QString &folder);

// Writes the answered pairs whole and atomically, or removes the file when none is answered.
// Never fails: on an error the previous file stays.
void save(const QList<QAPair> &pairs, const QString &folder);

// Question, U+0001, answer: one text per pair, to tell whether the chat changed.
[[nodiscard]] QStringList fingerprint(const QList<QAPair> &pairs);

} // namespace ChatStore
