#pragma once

#include "Core/store/Meeting.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class MeetingStore;
class ShareService;

// The published notes page: the notes with a web copy grouped by project (each group's header
// first), the withdrawal of a web copy with its confirmation, and why a withdrawal failed,
// shown under the note until the next attempt.
class SharedListViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool hasRowToDisable READ hasRowToDisable NOTIFY rowToDisableChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        ProjectRole,
        HeaderColorRole,
        TitleRole,
        LinkRole,
        ErrorRole,
    };
    Q_ENUM(Role)

    struct Row {
        QString kind; // "header" or "note"
        QString project; // a header's project; empty for the notes without one
        QColor color; // a named header's colour
        std::optional<Meeting> note;
    };

    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit SharedListViewModel(QObject *parent = nullptr);
    explicit SharedListViewModel(MeetingStore &store, QObject *parent = nullptr);
    ~SharedListViewModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The share client that withdraws (by default the store's); what opens web pages.
    void setShare(std::shared_ptr<ShareService> share);
    void setUrlOpener(UrlOpener opener);

    [[nodiscard]] bool empty() const { return m_rows.isEmpty(); }
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] bool hasRowToDisable() const { return m_rowToDisable.has_value(); }
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    [[nodiscard]] QString errorFor(const QString &meetingID) const { return m_errors.value(meetingID); }

    Q_INVOKABLE void openPage(int row);
    Q_INVOKABLE void copyLink(int row);
    Q_INVOKABLE void openNote(int row);
    Q_INVOKABLE void openProject(int row);
    // "Disabilita" on a card asks; the dialog's button withdraws; the dialog closing clears.
    Q_INVOKABLE void askDisable(int row);
    Q_INVOKABLE void confirmDisable();
    Q_INVOKABLE void closeDisable();

    // The link as shown: without "https://www." and "https://", and without the fragment.
    [[nodiscard]] static QString shownLink(const QString &url);
    // Only a web page (http or https with a host) goes to the desktop.
    [[nodiscard]] static bool isWebLink(const QUrl &url);

Q_SIGNALS:
    void contentChanged();
    void workingChanged();
    void rowToDisableChanged();
    void openMeetingRequested(const QString &meetingID);
    void openProjectRequested(const QString &name);

private:
    friend struct SharedListWithdrawal;
    void rebuild();
    void setWorking(bool working);
    void finishWithdrawal(const QString &meetingID, const QString &error);
    [[nodiscard]] const Meeting *noteAt(int row) const;

    MeetingStore &m_store;
    std::shared_ptr<ShareService> m_share;
    UrlOpener m_opener;
    QList<Row> m_rows;
    QHash<QString, QString> m_errors;
    std::optional<Meeting> m_rowToDisable;
    bool m_working = false;
};
