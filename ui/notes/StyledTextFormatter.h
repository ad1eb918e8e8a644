#pragma once

#include "ui/notes/StyledLine.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

// Writes a row's styled line into the document of a read-only TextEdit: every run is
// inserted as plain text with a character format of our own, so nothing of the note is ever
// read as HTML, no image is loaded and only checked links become anchors.
class StyledTextFormatter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(StyledLine line READ line WRITE setLine NOTIFY lineChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY styleChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY styleChanged)
    // The time labels are chips that play the recording from there (anchors "time:<seconds>").
    Q_PROPERTY(bool timesPlay READ timesPlay WRITE setTimesPlay NOTIFY styleChanged)
    // The chips' text size in pixels; 0: the text's own.
    Q_PROPERTY(qreal timePixelSize READ timePixelSize WRITE setTimePixelSize NOTIFY styleChanged)

public:
    struct Style {
        QColor link; // also the time chips' colour
        QColor mark = defaultMarkColor();
        qreal lineSpacing = 0;
        bool timesPlay = false;
        qreal timePixelSize = 0;
    };

    explicit StyledTextFormatter(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    const StyledLine &line() const { return m_line; }
    void setLine(const StyledLine &line);
    QColor linkColor() const { return m_style.link; }
    void setLinkColor(const QColor &color);
    QColor markColor() const { return m_style.mark; }
    void setMarkColor(const QColor &color);
    qreal lineSpacing() const { return m_style.lineSpacing; }
    void setLineSpacing(qreal spacing);
    bool timesPlay() const { return m_style.timesPlay; }
    void setTimesPlay(bool on);
    qreal timePixelSize() const { return m_style.timePixelSize; }
    void setTimePixelSize(qreal size);

    // The second a time chip's anchor plays from; negative for any other address.
    Q_INVOKABLE static double timeOf(const QString &anchor);

    // The search highlight: sRGB 0.98, 0.78, 0.09 at 45%.
    [[nodiscard]] static QColor defaultMarkColor();

    // Replaces the document's text with the line.
    static void fill(QTextDocument &document, const StyledLine &line, const Style &style);

    // Opens a link of the text in the desktop's handler; false, and nothing opened, for an
    // address that is not http, https or mailto.
    Q_INVOKABLE static bool openLink(const QString &address);

Q_SIGNALS:
    void documentChanged();
    void lineChanged();
    void styleChanged();

private:
    void refill();

    QPointer<QQuickTextDocument> m_document;
    StyledLine m_line;
    Style m_style;
};
