#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace AttachmentFolder {
struct AddResult;
}
class FolderRevealer;
class MeetingPageContext;
class PageNotice;

// The meeting's attached files: the chips of the page's bar, attaching more off the main thread,
// and the notice that tells how it went.
class AttachmentsTab : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its attachments")
    Q_PROPERTY(int refreshCount READ refreshCount NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool attaching READ attaching NOTIFY attachingChanged)

public:
    static constexpr std::chrono::milliseconds toastDelay{2800};

    // What the tab uses besides the page's meeting and notice line.
    struct Services {
        // Shows a file in the file manager; null: the desktop's over D-Bus.
        std::shared_ptr<FolderRevealer> revealer;
        // Whether sync runs and the user turned it on; none: the sync engine's answer.
        std::optional<bool> syncOn;
    };

    AttachmentsTab(const MeetingPageContext &context, PageNotice &notice, Services services, QObject *parent = nullptr);

    // How many times attaching or removing changed the folder.
    int refreshCount() const { return m_refreshCount; }
    // Each attachment as {path, name, icon, staysHere}, in the folder's order; read again on
    // every change of the folder and the store, not when the page is drawn.
    QVariantList chips() const { return m_chips; }
    // A file that sync leaves on this computer: sync runs, is on, and the file is over 25 MiB.
    [[nodiscard]] bool staysOnThisMac(const QString &path) const;
    [[nodiscard]] static bool staysOnThisMac(qint64 size, bool syncOn);
    // The result notice of attaching, in the order of its parts.
    [[nodiscard]] static QString toastText(
        int ok, int fail, int tooBig, const std::optional<QString> &why, bool syncOn);
    void showToast(int ok, int fail, int tooBig, const std::optional<QString> &why);
    // Reads the folder again; the page calls it whenever what it derives from disk changes.
    void refresh();

    // "Allega file…" and the bar's "+": the page asks for the files.
    Q_INVOKABLE void request();
    // The chosen files, copied in the dialog's order off the main thread (a file of hundreds
    // of megabytes takes seconds); the notice comes once the last one is done. Files chosen
    // while a copy runs are refused: `attaching` holds the page's "+" meanwhile.
    Q_INVOKABLE void add(const QList<QUrl> &files);
    [[nodiscard]] bool attaching() const { return m_attaching; }
    Q_INVOKABLE void open(const QString &path);
    Q_INVOKABLE void reveal(const QString &path);
    Q_INVOKABLE void remove(const QString &path);

Q_SIGNALS:
    void changed();
    void requested();
    void attachingChanged();

private:
    static QCoro::Task<> attachInBackground(QPointer<AttachmentsTab> tab, QStringList sources, QString meetingFolder);
    void attached(const QString &meetingFolder, const QList<AttachmentFolder::AddResult> &results);
    [[nodiscard]] bool syncOn() const;

    const MeetingPageContext &m_context;
    PageNotice &m_notice;
    Services m_services;
    int m_refreshCount = 0;
    QVariantList m_chips;
    bool m_attaching = false;
    std::shared_ptr<FolderRevealer> m_revealer;
};
