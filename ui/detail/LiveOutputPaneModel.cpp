/*
 * Chooses between the note and the transcript for display and copying. The setters store their
 * input and emit shownChanged(), upon which bindings read currentText() and content() again; both
 * are worked out on each call from the stored texts, the mode and m_hasNotes.
 */
#include "ui/detail/LiveOutputPaneModel.h"

#include "Core/base/TextKit.h"
#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>

LiveOutputPaneModel::LiveOutputPaneModel(QObject *parent)
    : QObject(parent)
{
    connect(&ThemeManager::shared(), &ThemeManager::textSizeChanged, this, &LiveOutputPaneModel::bodyPixelSizeChanged);
}

void LiveOutputPaneModel::setNotes(const QString &notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    // Set before the signals, since their receivers read it through currentText() and content().
    m_hasNotes = !TextKit::trimWhitespaceAndNewlines(m_notes).isEmpty();
    Q_EMIT notesChanged();
    Q_EMIT shownChanged();
}

void LiveOutputPaneModel::setTranscript(const QString &transcript)
{
    if (m_transcript == transcript)
        return;
    m_transcript = transcript;
    Q_EMIT transcriptChanged();
    Q_EMIT shownChanged();
}

void LiveOutputPaneModel::setViewMode(int mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
    Q_EMIT shownChanged();
}

QString LiveOutputPaneModel::currentText() const
{
    // Without a note the transcript is shown in either mode.
    return m_hasNotes && m_viewMode == NotesMode ? m_notes : m_transcript;
}

LiveOutputPaneModel::Content LiveOutputPaneModel::content() const
{
    if (currentText().isEmpty())
        return Content::Placeholder;
    return m_hasNotes && m_viewMode == NotesMode ? Content::Note : Content::Text;
}

double LiveOutputPaneModel::bodySize(TextSize size)
{
    // The note's 14-point body at the theme's scale.
    return 14 * textSizeFactor(size);
}

int LiveOutputPaneModel::bodyPixelSize() const
{
    // Rounded to the nearest: a factor of 1.25 gives 17.5 and so 18.
    return int(std::lround(bodySize(ThemeManager::shared().textSize())));
}

void LiveOutputPaneModel::choose(int mode)
{
    if (mode != NotesMode && mode != TranscriptMode)
        return;
    // m_viewMode stays as it is here; it changes when the new mode comes back through
    // setViewMode().
    Q_EMIT viewModeChosen(mode);
}

void LiveOutputPaneModel::copy() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(currentText());
    // The clipboard takes ownership of the data object.
    clipboard->setMimeData(data);
}
