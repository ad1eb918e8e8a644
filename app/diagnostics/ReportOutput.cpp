/*
 * Sends report lines to a replaceable sink and builds the headings and words the reports share.
 * The static helpers only return text; nothing is written until line() is called.
 */
#include "app/diagnostics/ReportOutput.h"

#include "Core/base/TextKit.h"

#include <QByteArray>

ReportOutput::ReportOutput()
    : m_sink([](const QString &text) {
        // The newline joins the same buffer, so text and line end go out in one write.
        const QByteArray bytes = text.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    })
{
}

ReportOutput::ReportOutput(Sink sink)
    : m_sink(std::move(sink))
{
}

void ReportOutput::line(const QString &text) const
{
    // The sink must be callable: an empty std::function throws here.
    m_sink(text);
}

qsizetype ReportOutput::characters(const QString &text)
{
    return TextKit::graphemeCount(text);
}

QString ReportOutput::banner(const QString &heading)
{
    return QStringLiteral("════════ ") + heading + QStringLiteral(" ════════");
}

QString ReportOutput::rule(const QString &label)
{
    return QStringLiteral("──────── ") + label + QStringLiteral(" ────────");
}

QString ReportOutput::truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
