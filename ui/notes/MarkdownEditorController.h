#pragma once

#include "ui/notes/EditorCommands.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QTextDocument;

// The editing commands of one live editor, for its formatting toolbar. The editor registers its
// text area here; the host makes one controller per editor and hands it to both. The commands
// edit the area's own document, so they land on its undo stack and reach the host like typing.
// Without a registered area every command does nothing.
class MarkdownEditorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *textArea READ textArea WRITE setTextArea NOTIFY textAreaChanged)

public:
    explicit MarkdownEditorController(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *textArea() const { return m_textArea; }
    void setTextArea(QQuickItem *item);

    Q_INVOKABLE void wrap(const QString &marker, const QString &placeholder);
    Q_INVOKABLE void prefixLines(const QString &prefix);
    Q_INVOKABLE void insertLink();

Q_SIGNALS:
    void textAreaChanged();

private:
    using Command = std::function<EditorCommands::Edit(const QString &, EditorCommands::Selection)>;
    void perform(const Command &command);
    [[nodiscard]] QTextDocument *document() const;

    QPointer<QQuickItem> m_textArea;
};
