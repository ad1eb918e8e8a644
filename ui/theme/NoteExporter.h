#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The export and share commands of a note menu. Each returns the alert text to show, or an
// empty text when all went well; the save panels and the alert are in NoteExportDialogs.qml.
class NoteExporter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)
    Q_PROPERTY(QUrl documentsFolder READ documentsFolder CONSTANT)

public:
    using Opener = std::function<void(const QUrl &)>;

    explicit NoteExporter(QObject *parent = nullptr);

    static QString failureTitle();
    static QString exportFailureBody();
    // Why a file could not be written at `path`: a folder that is not there, one that takes no
    // writing, else a full disk.
    [[nodiscard]] static QString failureFor(const QString &path);
    // "~/…" under the home folder.
    [[nodiscard]] static QString shownPath(const QString &path);
    // Where the save panels start: the documents folder, else the home folder.
    static QUrl documentsFolder();

    // What a saved export says on the page: "Nota esportata in ~/Documenti/Budget.md."
    Q_INVOKABLE [[nodiscard]] static QString savedText(const QUrl &location);

    Q_INVOKABLE QString exportMarkdown(const QString &text, const QUrl &location);
    // The PDF and the RTF carry the title and the date above the note (NoteExport::document).
    Q_INVOKABLE QString exportPdf(
        const QString &markdown, const QString &title, const QString &date, const QUrl &location);
    Q_INVOKABLE QString exportWord(
        const QString &markdown, const QString &title, const QString &date, const QUrl &location);
    // Writes the copy into the private share folder and hands it to the desktop.
    Q_INVOKABLE QString shareText(const QString &text, const QString &name);
    Q_INVOKABLE QString sharePdf(
        const QString &markdown, const QString &title, const QString &date, const QString &name);
    Q_INVOKABLE void printNote(const QString &markdown, const QString &title, const QString &date);

    // How a shared file reaches the desktop; by default its folder is opened.
    void setOpener(Opener opener) { m_opener = std::move(opener); }

private:
    Opener m_opener;
};
