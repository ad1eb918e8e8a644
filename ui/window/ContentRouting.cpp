/*
 * Works out which page the window shows from the selection, the store's meetings and the
 * recorder's live session. The open methods and goBack end in setSel, which keeps the history and
 * the memory focus in step and then calls route. The store's and recorder's signals call route
 * too, so a page can change while the selection stays put. route alone sets the page and its
 * meeting, and the title, key and focus getters read from that result.
 */
#include "ui/window/ContentRouting.h"

#include "Core/base/FreeMemory.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "ui/window/ContentContext.h"

#include <QMetaEnum>

ContentRouting::ContentRouting(const ContentContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    // Each page change restarts this timer, so memory is given back once paging has been quiet for
    // 3 s: changes at 0 s and 2 s lead to one call at about 5 s.
    m_giveBack.setSingleShot(true);
    m_giveBack.setInterval(3000);
    connect(&m_giveBack, &QTimer::timeout, this, [] { FreeMemory::giveBackSoon(); });
    connect(&m_context.store(), &MeetingStore::meetingsChanged, this, &ContentRouting::route);
    connect(&m_context, &ContentContext::recorderChanged, this, &ContentRouting::followRecorder);
    followRecorder();
}

// These words are not passed through tr, so they stay the same in every interface language.
QString ContentRouting::rawValue(ViewMode mode)
{
    return mode == ViewMode::notes ? QStringLiteral("Riassunto") : QStringLiteral("Trascrizione");
}

void ContentRouting::followRecorder()
{
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = m_context.recorder();
    if (m_followed) {
        connect(m_followed, &RecorderModel::isLiveSessionChanged, this, &ContentRouting::route);
        connect(m_followed, &RecorderModel::activeMeetingIDChanged, this, &ContentRouting::route);
    }
    // A recorder that arrives may already be live, and one that leaves may have held the live
    // page, so the page is worked out again without waiting for a signal.
    route();
}

void ContentRouting::setSel(const Selection &sel)
{
    const Selection old = m_sel;
    // A pending suppression must get past this check even when the selection is unchanged;
    // otherwise the flag would stay set and swallow the history entry of the next real move.
    if (old == sel && !m_suppressHistory)
        return;
    m_sel = sel;
    if (m_suppressHistory) {
        setSuppressHistory(false);
    } else if (old != sel) {
        m_navHistory.append(old);
        Q_EMIT navHistoryChanged();
    }
    // The focus survives only a move to its own meeting. openAtPlace relies on this, as it sets
    // the focus before it selects the meeting.
    if (m_memoryFocus && !(sel.isMeeting() && sel.payload() == m_memoryFocus->id))
        setMemoryFocus(std::nullopt);
    if (old != sel) {
        Q_EMIT selChanged();
        route();
    }
}

void ContentRouting::setSuppressHistory(bool value)
{
    if (m_suppressHistory == value)
        return;
    m_suppressHistory = value;
    Q_EMIT suppressHistoryChanged();
}

void ContentRouting::setViewMode(ViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    Q_EMIT viewModeChanged();
}

void ContentRouting::openMeeting(const QString &id)
{
    setSel(Selection::meeting(id));
}

void ContentRouting::openProject(const QString &name)
{
    setSel(Selection::folder(name));
}

void ContentRouting::openSection(Selection::Kind kind)
{
    setSel(Selection::section(kind));
}

void ContentRouting::openSectionNamed(const QString &kind)
{
    const auto named = Selection::kindNamed(kind);
    // Kinds that need a payload, such as a meeting, are refused here because a name alone does not
    // say which one to open.
    if (named && !Selection::hasPayload(*named))
        openSection(*named);
}

void ContentRouting::goHome()
{
    setSel(Selection());
}

// Going from home to meeting A and then to B leaves the history as home, A. Going back takes A off
// and selects it, leaving home. The flag must be set before setSel, or B would be appended and
// going back again would return to B.
void ContentRouting::goBack()
{
    if (m_navHistory.isEmpty())
        return;
    const Selection previous = m_navHistory.takeLast();
    Q_EMIT navHistoryChanged();
    setSuppressHistory(true);
    setSel(previous);
}

bool ContentRouting::isSelected(Selection::Kind kind, const QString &payload) const
{
    // For kinds without a payload the argument is ignored, so callers may pass anything there.
    return m_sel.kind() == kind && (!Selection::hasPayload(kind) || m_sel.payload() == payload);
}

bool ContentRouting::isSelectedNamed(const QString &kind, const QString &payload) const
{
    const auto named = Selection::kindNamed(kind);
    return named && isSelected(*named, payload);
}

void ContentRouting::openAtPlace(const QString &meetingID, const QString &file, int line)
{
    if (!file.isEmpty() && line >= 0)
        setMemoryFocus(MemoryFocus{meetingID, file, line});
    else
        setMemoryFocus(std::nullopt);
    openMeeting(meetingID);
}

void ContentRouting::setMemoryFocus(const std::optional<MemoryFocus> &focus)
{
    if (m_memoryFocus == focus)
        return;
    m_memoryFocus = focus;
    Q_EMIT memoryFocusChanged();
    // focusFile and focusLine give an answer only on the meeting page, so a new place in the
    // meeting already shown has to be announced here: setSel returns early for an unchanged
    // selection.
    if (m_page == Page::meeting)
        Q_EMIT pageChanged();
}

// An id stays set only until the next turn of the event loop, so the same meeting can be requested
// again afterwards; a repeat within the same turn is ignored.
void ContentRouting::setOpenRequest(const QString &meetingID)
{
    if (m_openRequest == meetingID)
        return;
    m_openRequest = meetingID;
    Q_EMIT openRequestChanged();
    if (meetingID.isEmpty())
        return;
    Q_EMIT raiseRequested();
    openMeeting(meetingID);
    // Cleared on the next turn, so a window that starts listening later does not open it again.
    QTimer::singleShot(0, this, [this, meetingID] {
        // A newer request made before this runs has its own timer and must not be cleared by the
        // older one.
        if (m_openRequest != meetingID)
            return;
        m_openRequest.clear();
        Q_EMIT openRequestChanged();
        Q_EMIT openRequestConsumed();
    });
}

void ContentRouting::route()
{
    const RecorderModel *recorder = m_context.recorder();
    const bool live = recorder && recorder->isLiveSession();
    const QString activeID = recorder ? recorder->activeMeetingID() : QString();
    Page page = Page::home;
    std::optional<Meeting> meeting;
    switch (m_sel.kind()) {
    case Selection::Kind::home:
        // A live session that has no meeting id yet is shown in place of home.
        page = live && activeID.isEmpty() ? Page::live : Page::home;
        break;
    case Selection::Kind::meeting:
        // The meeting being recorded shows the live page; when the session ends, the recorder's
        // signal brings route back here and the store is searched for the record instead.
        if (live && activeID == m_sel.payload()) {
            page = Page::live;
        } else {
            meeting = m_context.findMeeting(m_sel.payload());
            page = meeting ? Page::meeting : Page::empty;
        }
        break;
    case Selection::Kind::folder:
        page = Page::folder;
        break;
    case Selection::Kind::askAll:
        page = Page::askAll;
        break;
    case Selection::Kind::taccuino:
        page = Page::taccuino;
        break;
    case Selection::Kind::actions:
        page = Page::actions;
        break;
    case Selection::Kind::decisions:
        page = Page::decisions;
        break;
    case Selection::Kind::people:
        page = Page::people;
        break;
    case Selection::Kind::analytics:
        page = Page::analytics;
        break;
    case Selection::Kind::compare:
        page = Page::compare;
        break;
    case Selection::Kind::shared:
        page = Page::shared;
        break;
    case Selection::Kind::trash:
        page = Page::trash;
        break;
    }
    // The meeting is compared as well, so a changed record refreshes its page. Moving from one
    // folder to another alters neither value: selChanged reports that move, not pageChanged.
    if (page == m_page && meeting == m_pageMeeting)
        return;
    m_page = page;
    m_pageMeeting = meeting;
    Q_EMIT pageChanged();
    m_giveBack.start();
}

QString ContentRouting::pageName() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Page>().valueToKey(static_cast<int>(m_page)));
}

// Joins the page number and the selection, so the key also changes when one meeting passes from
// its live page to its note.
QString ContentRouting::pageKey() const
{
    return QString::number(static_cast<int>(m_page)) + u'|' + m_sel.debugText();
}

QString ContentRouting::focusFile() const
{
    // While openAtPlace is switching meetings, the old page is still up with the new focus set;
    // comparing the ids keeps that place from being applied to the wrong meeting.
    if (m_page != Page::meeting || !m_memoryFocus || m_memoryFocus->id != pageMeetingID())
        return {};
    return m_memoryFocus->file;
}

int ContentRouting::focusLine() const
{
    // -1 means no line, since openAtPlace accepts only lines from 0 up.
    if (m_page != Page::meeting || !m_memoryFocus || m_memoryFocus->id != pageMeetingID())
        return -1;
    return m_memoryFocus->line;
}

QString ContentRouting::sectionTitle() const
{
    switch (m_page) {
    case Page::home:
        return tr("Home");
    case Page::askAll:
        return tr("Chiedi a Norvane");
    case Page::taccuino:
        return tr("Taccuino");
    case Page::actions:
        return tr("Azioni");
    case Page::decisions:
        return tr("Decisioni");
    case Page::people:
        return tr("Persone");
    case Page::shared:
        return tr("Condivise");
    case Page::analytics:
        return tr("Andamento");
    case Page::trash:
        return tr("Cestino");
    case Page::compare:
        return tr("Confronta incontri");
    case Page::folder:
        // A folder is titled with its own name, which is the selection's payload and is not
        // translated.
        return m_sel.payload();
    // These pages get an empty title.
    case Page::live:
    case Page::meeting:
    case Page::empty:
        break;
    }
    return {};
}
