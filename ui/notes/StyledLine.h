#pragma once

#include "Core/files/index/SearchHighlight.h"
#include "ui/notes/InlineRun.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The styled text of one row: its inline runs and where the search terms were found in
// their joined text. It reaches QML as a value and a view only through StyledTextFormatter.
class StyledLine
{
    Q_GADGET
    QML_VALUE_TYPE(styledLine)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)

public:
    StyledLine() = default;
    StyledLine(InlineRuns runs, QList<SearchHighlight::Range> marks);

    // The line's text parsed for inline styles, with the terms' places marked.
    [[nodiscard]] static StyledLine make(const QString &markdown, const QStringList &terms);
    // The same runs with other terms marked.
    [[nodiscard]] StyledLine marked(const QStringList &terms) const;

    [[nodiscard]] const InlineRuns &runs() const { return m_runs; }
    [[nodiscard]] const QList<SearchHighlight::Range> &marks() const { return m_marks; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool isEmpty() const { return m_runs.isEmpty(); }

    friend bool operator==(const StyledLine &, const StyledLine &) = default;

private:
    InlineRuns m_runs;
    QList<SearchHighlight::Range> m_marks;
};

Q_DECLARE_METATYPE(StyledLine)
