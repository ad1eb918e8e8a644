#pragma once

#include <QObject>
#include <QString>

// The one channel through which parts of the program without access to the main window's
// navigation ask it to show a meeting: the status menu, the notices' answers and the recording
// controller write a meeting id; the main window reads it, opens the meeting and clears it.
// The last writer wins. Main thread only.
class OpenRouter : public QObject
{
    Q_OBJECT
    // The id (folder name) of the meeting to open next; empty for none.
    Q_PROPERTY(QString pendingMeetingID READ pendingMeetingID WRITE setPendingMeetingID NOTIFY pendingMeetingIDChanged)

public:
    static OpenRouter &shared();

    using QObject::QObject;

    [[nodiscard]] QString pendingMeetingID() const { return m_pendingMeetingID; }
    void setPendingMeetingID(const QString &id);
    // The reader's acknowledgement, made once the meeting is open.
    Q_INVOKABLE void clear() { setPendingMeetingID({}); }

Q_SIGNALS:
    void pendingMeetingIDChanged();

private:
    QString m_pendingMeetingID;
};
