#pragma once

#include <QString>

#include <cstdio>
#include <functional>

// Where a diagnostic mode writes its report: one line at a time, flushed after each, so a reader
// of a pipe sees every line at once. Tests hand in their own sink.
class ReportOutput
{
public:
    using Sink = std::function<void(const QString &line)>;

    ReportOutput(); // standard output
    explicit ReportOutput(Sink sink);

    void line(const QString &text) const;

    // User-perceived characters, not bytes or code units.
    [[nodiscard]] static qsizetype characters(const QString &text);
    // "════════ " + heading + " ════════"
    [[nodiscard]] static QString banner(const QString &heading);
    // "──────── " + label + " ────────"
    [[nodiscard]] static QString rule(const QString &label);
    [[nodiscard]] static QString truth(bool value);

private:
    Sink m_sink;
};
