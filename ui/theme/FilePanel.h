#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QFileDialog;

// A save panel, or a panel that chooses a folder, as Qt's own file dialog: its buttons and
// labels speak the interface language, it opens in a folder that exists, and it does not wait
// in a loop of its own. Tests answer it in place
// of a person.
class FilePanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString acceptLabel READ acceptLabel WRITE setAcceptLabel NOTIFY changed)
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY changed)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY changed)
    Q_PROPERTY(bool chooseFolder READ chooseFolder WRITE setChooseFolder NOTIFY changed)
    // The panel opens a file that is there (an import) instead of naming one to save.
    Q_PROPERTY(bool openExisting READ openExisting WRITE setOpenExisting NOTIFY changed)

public:
    explicit FilePanel(QObject *parent = nullptr);
    ~FilePanel() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The accept button; empty: "Salva", "Apri" for a file to open, or "Scegli" for a folder.
    QString acceptLabel() const { return m_acceptLabel; }
    void setAcceptLabel(const QString &label);
    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl &folder);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList &filters);
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString &suffix);
    bool chooseFolder() const { return m_chooseFolder; }
    void setChooseFolder(bool on);
    bool openExisting() const { return m_openExisting; }
    void setOpenExisting(bool on);

    // The folder the panel opens in: `folder` when it is an existing folder, else the
    // documents folder when there is one, else the home.
    [[nodiscard]] QString startFolder() const;
    [[nodiscard]] QString acceptText() const;

    // Shows the panel and returns at once; accepted() or rejected() follows.
    Q_INVOKABLE void open();

    // Tests: each open() is answered with the path given (none: cancelled), on a later turn.
    using Answer = std::function<std::optional<QString>(const FilePanel &panel)>;
    static void setAnswerForTests(Answer answer);

Q_SIGNALS:
    void changed();
    void accepted(const QUrl &location);
    void rejected();

private:
    QString m_title;
    QString m_acceptLabel;
    QUrl m_folder;
    QString m_fileName;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    bool m_chooseFolder = false;
    bool m_openExisting = false;
    QFileDialog *m_dialog = nullptr;
};
