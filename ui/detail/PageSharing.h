#pragma once

#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MeetingPageContext;
class MeetingStore;
class PageNotice;
class ShareServiceHttp;

// The web copy of a meeting's AI note: publishing it (or updating the page already out),
// withdrawing it, the link on the clipboard, and the popover and alert that manage it.
class PageSharing : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool published READ published NOTIFY publicationChanged)
    Q_PROPERTY(QString publishedURL READ publishedURL NOTIFY publicationChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(QString shareError READ shareError NOTIFY shareErrorChanged)
    Q_PROPERTY(bool showShare READ showShare WRITE setShowShare NOTIFY sharePopoverChanged)
    Q_PROPERTY(bool shareIncludeTranscript READ shareIncludeTranscript WRITE setShareIncludeTranscript NOTIFY
            sharePopoverChanged)
    Q_PROPERTY(
        bool confirmDisableShare READ confirmDisableShare WRITE setConfirmDisableShare NOTIFY sharePopoverChanged)
    Q_PROPERTY(bool offersShareTranscript READ offersShareTranscript NOTIFY sharePopoverChanged)
    Q_PROPERTY(bool shareTranscriptUnknown READ shareTranscriptUnknown NOTIFY sharePopoverChanged)
    Q_PROPERTY(bool shareConfigured READ shareConfigured NOTIFY sharePopoverChanged)

public:
    PageSharing(const MeetingPageContext &context,
        MeetingStore *store,
        std::shared_ptr<ShareServiceHttp> share,
        PageNotice &notice,
        QObject *parent = nullptr);

    // The page's load: the transcript choice as the meeting says.
    void appear();

    // Published as "meta.json" says, or by a publication held here because it could not be
    // written there.
    bool published() const;
    QString publishedURL() const;
    bool working() const { return m_working; }
    QString shareError() const { return m_shareError.value_or(QString()); }

    // Publishes the Markdown as the meeting's web page, or updates the page already published;
    // the link goes on the clipboard once "meta.json" holds it. False while a publish or a
    // withdrawal is running, or without a meeting.
    Q_INVOKABLE bool publish(const QString &markdown);
    // Withdraws the web page; false while a publish or a withdrawal is running.
    Q_INVOKABLE bool unpublish();
    Q_INVOKABLE void copyPublishedLink();

    bool showShare() const { return m_showShare; }
    // Opening takes the transcript choice from what the meeting says.
    void setShowShare(bool on);
    bool shareIncludeTranscript() const { return m_shareIncludeTranscript; }
    // Writes the choice ("share.transcript.<id>") and publishes nothing.
    void setShareIncludeTranscript(bool on);
    bool confirmDisableShare() const { return m_confirmDisableShare; }
    void setConfirmDisableShare(bool on);
    // There is a transcript the page could carry.
    bool offersShareTranscript() const;
    // A page published by an earlier version, not known to carry the transcript or not.
    bool shareTranscriptUnknown() const;
    // A share server and its token are set (this build has none of its own): read on opening.
    bool shareConfigured() const;
    // "Disabilita" in the alert.
    Q_INVOKABLE void confirmUnpublish();

Q_SIGNALS:
    void publicationChanged();
    void workingChanged();
    void shareErrorChanged();
    void sharePopoverChanged();

private:
    // A publication the service made that "meta.json" does not hold.
    struct Publication {
        QString id;
        QString url;
        QString key;
    };
    static QCoro::Task<> publishInBackground(QPointer<PageSharing> sharing,
        QPointer<MeetingStore> store,
        std::shared_ptr<ShareServiceHttp> share,
        Meeting meeting,
        QString markdown,
        std::optional<QString> transcript,
        std::optional<QString> existingId,
        std::optional<QString> existingKey);
    static QCoro::Task<> unpublishInBackground(QPointer<PageSharing> sharing,
        QPointer<MeetingStore> store,
        std::shared_ptr<ShareServiceHttp> share,
        Meeting meeting,
        QString id,
        std::optional<QString> key);
    void setWorking(bool on);
    void setShareError(const std::optional<QString> &error);
    void setHeldPublication(const std::optional<Publication> &publication);
    void shareFailed(const QString &error);

    const MeetingPageContext &m_context;
    QPointer<MeetingStore> m_store;
    std::shared_ptr<ShareServiceHttp> m_share;
    PageNotice &m_notice;
    bool m_working = false;
    std::optional<QString> m_shareError;
    std::optional<Publication> m_heldPublication;
    bool m_showShare = false;
    bool m_shareIncludeTranscript = false;
    bool m_confirmDisableShare = false;
};
