#pragma once

#include <QColor>
#include <QStringView>
#include <QSyntaxHighlighter>

#include <optional>

class QTextDocument;

// Shows the Markdown structure of a plain note on its own characters: larger bold headings,
// dimmed list and to-do markers, struck-through done to-dos, bold and italic runs with dimmed
// asterisks, accent-coloured links. No character is hidden, added or removed.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // The inputs of a pass besides the text.
    struct Style {
        qreal scale = 1.0; // factor on every font size
        QColor ink; // ordinary text and headings
        QColor accent; // link texts
        QColor marker; // dimmed markers

        friend bool operator==(const Style &, const Style &) = default;
    };

    explicit MarkdownHighlighter(QTextDocument *document);
    MarkdownHighlighter(QTextDocument *document, const Style &style);

    [[nodiscard]] const Style &style() const { return m_style; }
    // Restyles the whole text when any input differs from the last pass; equal inputs do nothing.
    void setStyle(const Style &style);

    // The level of a heading line already trimmed of white space: 1 to 6 "#" and a space.
    [[nodiscard]] static std::optional<int> headingLevel(QStringView trimmed);
    // Base size of a heading of that level, before the scale.
    [[nodiscard]] static qreal headingSize(int level);
    static constexpr qreal bodySize = 14;

protected:
    void highlightBlock(const QString &text) override;

private:
    Style m_style;
};
