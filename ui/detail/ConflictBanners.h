#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class MeetingPageContext;
class SyncConflicts;

// The banners above a meeting's page when sync kept two versions of its note or of an
// attachment, and their "Ho capito".
class ConflictBanners : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool showsConflict READ showsConflict NOTIFY changed)
    Q_PROPERTY(bool showsAttachmentConflict READ showsAttachmentConflict NOTIFY changed)

public:
    ConflictBanners(const MeetingPageContext &context, SyncConflicts *conflicts, QObject *parent = nullptr);

    bool showsConflict() const;
    bool showsAttachmentConflict() const;
    // "Ho capito": this meeting leaves the set; the note's conflict blocks stay as they are.
    Q_INVOKABLE void acknowledgeConflict();
    Q_INVOKABLE void acknowledgeAttachmentConflict();

Q_SIGNALS:
    void changed();

private:
    const MeetingPageContext &m_context;
    QPointer<SyncConflicts> m_conflicts;
};
