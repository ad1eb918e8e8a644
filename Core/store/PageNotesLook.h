#pragma once

class MeetingStore;

// The look at the notes a page asks for when it appears. Where the look runs on threads of its
// own it starts while the page is being made, so that its stats overlap the page's first
// frame; a small library's look reads on the main thread, and waits until the page has drawn.
class PageNotesLook
{
public:
    PageNotesLook(bool actions, bool decisions)
        : m_actions(actions)
        , m_decisions(decisions)
    {
    }

    // When the page is made.
    void ahead(MeetingStore *store);
    // Once it has drawn: the look, unless it started ahead.
    void drawn(MeetingStore *store);

private:
    bool m_actions;
    bool m_decisions;
    bool m_started = false;
};
