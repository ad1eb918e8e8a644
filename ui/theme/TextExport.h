#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One text leaving the application from the export menu of a text: the document every item
// works on, the names the save panels propose and the plain copy.
namespace TextExport {

// "# " + title + "\n\n" + text, nothing trimmed: an empty title leaves a lone heading mark.
[[nodiscard]] QString document(const QString &title, const QString &text);
// The document's plain form, as "Copia testo" puts it on the clipboard.
[[nodiscard]] QString plainCopy(const QString &title, const QString &text);
// `name` and the extension, nothing else added.
[[nodiscard]] QString proposedName(const QString &name, const QString &extension);

} // namespace TextExport

// The export menu's side in C++: the document of its text and the copy.
class TextExportModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString document READ document NOTIFY changed)

public:
    explicit TextExportModel(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QString document() const { return TextExport::document(m_title, m_text); }

    // Clears the clipboard, then puts the plain copy on it.
    Q_INVOKABLE void copyText() const;

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QString m_title;
};
