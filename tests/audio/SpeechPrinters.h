/*
 * Overloads of PrintTo that GoogleTest picks up to show Qt strings, string lists and transcript
 * segments as text when a comparison fails.
 */
#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failures for the speech tests.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// The speaker is left out, so two segments that differ in nothing else print alike.
inline void PrintTo(const TranscriptSegment &s, std::ostream *out)
{
    *out << '{' << s.start << "-" << s.end << " \"" << s.text.toStdString() << "\"}";
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
