#pragma once

#include "Core/files/NoteHistory.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The kept versions of one note file of a meeting, newest first, for the history sheet: one is
// selected and previewed, compared with the text the page shows now, and can be put back.
// The sheet writes nothing; the page restores through restoreRequested.
class NoteHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool identical READ identical NOTIFY selectionChanged)
    Q_PROPERTY(bool unreadable READ unreadable NOTIFY unreadableChanged)

public:
    enum Role { StampRole = Qt::UserRole + 1, ReasonLabelRole, AiRole, SymbolRole, SelectedRole };
    Q_ENUM(Role)

    explicit NoteHistoryModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString meetingID() const { return m_meetingID; }
    void setMeetingID(const QString &id);
    [[nodiscard]] QString file() const { return m_file; }
    void setFile(const QString &file);
    // The page's text of that file now, unsaved edits included.
    [[nodiscard]] QString current() const { return m_current; }
    void setCurrent(const QString &text);

    [[nodiscard]] int count() const { return int(m_versions.size()); }
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] QString selectedText() const { return m_selectedText; }
    [[nodiscard]] bool identical() const { return m_selected >= 0 && m_selectedText == m_current; }
    // The last restore found the version's file gone or unreadable.
    [[nodiscard]] bool unreadable() const { return m_unreadable; }
    [[nodiscard]] const QList<NoteHistory::Version> &versions() const { return m_versions; }

    // The sheet came on screen: the page first saves what it holds, so the version it replaces
    // on a restore is the text shown; then the versions are listed and the newest selected.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void select(int index);
    // Reads the selected version again and hands it to the page, then asks to close. A file that
    // can no longer be read restores nothing: an empty text would wipe the note.
    Q_INVOKABLE void restore();

    // "14 mar, 09:05" in the interface language.
    [[nodiscard]] static QString stamp(const QDateTime &date);

Q_SIGNALS:
    void meetingIDChanged();
    void fileChanged();
    void currentChanged();
    void countChanged();
    void selectionChanged();
    void unreadableChanged();
    void flushRequested();
    void restoreRequested(const QString &text);
    void closeRequested();

private:
    // What wrote the text of the version at that row.
    [[nodiscard]] NoteHistory::Reason maker(int row) const;
    void readSelected();
    void setUnreadable(bool unreadable);

    QString m_meetingID;
    QString m_file;
    QString m_current;
    QList<NoteHistory::Version> m_versions;
    int m_selected = -1;
    QString m_selectedText;
    bool m_unreadable = false;
};
