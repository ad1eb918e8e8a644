/*
 * Builds the Markdown document of a titled text and its plain form. The model holds title and text
 * for QML, and its copy goes through the same document() as the property, so the two cannot differ
 * in layout.
 */
#include "ui/theme/TextExport.h"

#include "Core/files/MarkdownText.h"

#include <QClipboard>
#include <QGuiApplication>

namespace TextExport {

QString document(const QString &title, const QString &text)
{
    return QStringLiteral("# ") + title + QStringLiteral("\n\n") + text;
}

QString plainCopy(const QString &title, const QString &text)
{
    // The heading is added before conversion, so the title passes through the Markdown conversion
    // together with the text.
    return MarkdownText::plain(document(title, text));
}

QString proposedName(const QString &name, const QString &extension)
{
    return name + u'.' + extension;
}

} // namespace TextExport

TextExportModel::TextExportModel(QObject *parent)
    : QObject(parent)
{
}

void TextExportModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void TextExportModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void TextExportModel::copyText() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(TextExport::plainCopy(m_title, m_text));
}
