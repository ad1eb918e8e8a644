#include "tests/ui/screens/ScreenView.h"

#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/screens/SidebarScreens.h"

#include <QDir>

namespace {

// Three meetings in the archive: a published one of a project with brief and attachments,
// a private one with a long title, and one whose note has no opening line.
void fixtureMeetings()
{
    const QDir root(Storage::recordingsDirectory());
    auto meeting = [&](const QString &id, const QString &meta, const QString &notes) {
        root.mkpath(id);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/meta.json")), meta);
        (void)FileIO::writeText(root.filePath(id + QStringLiteral("/notes.md")), notes);
    };
    meeting(QStringLiteral("2026-03-03_10-00-00"),
        QStringLiteral(
            R"({"title":"Riunione budget Q2","folder":"Acme","duration":245,"publishedURL":"https://x.example/p#k"})"),
        QStringLiteral(
            "# Riunione budget Q2\n\n> citazione\n- **Decisione** presa sul budget del secondo trimestre, con "
            "il taglio delle trasferte e un nuovo fornitore per il magazzino di Verona 🚚\n"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/mynotes.md")),
        QStringLiteral("## Brief pre-meeting\n"));
    root.mkpath(QStringLiteral("2026-03-03_10-00-00/attachments"));
    (void)FileIO::writeText(root.filePath(QStringLiteral("2026-03-03_10-00-00/attachments/offerta.pdf")),
        QStringLiteral("x"));
    meeting(QStringLiteral("2026-03-02_15-30-00"),
        QStringLiteral(
            R"({"title":"Sincronizzazione settimanale del team prodotto con i responsabili di tutte le aree","duration":3725})"),
        QStringLiteral("1) Ok\nAnna presenta la roadmap e chiede chi segue la migrazione dei clienti.\n"));
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        QStringLiteral(R"({"title":"Debrief con Nicolò","folder":"Beta"})"),
        QStringLiteral("# Solo un titolo\n"));
    MeetingStore::shared().reload();
}

} // namespace

// One line per view.
const QList<ScreenView> &screenViews()
{
    static const QList<ScreenView> views = {
        {QStringLiteral("gallery"), QStringLiteral("qrc:/qt/qml/Norvane/Gallery/Gallery.qml"), QSize(900, 1260)},
        {QStringLiteral("meeting-card"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryMeetingCards.qml"),
            QSize(560, 330),
            fixtureMeetings},
        {QStringLiteral("question-bar"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryQuestionBar.qml"),
            QSize(640, 800)},
        {QStringLiteral("new-action-sheet"),
            QStringLiteral("qrc:/qt/qml/Norvane/Gallery/GalleryActionSheet.qml"),
            QSize(480, 420),
            fixtureMeetings},
        {QStringLiteral("sidebar-library"),
            QStringLiteral("qrc:/sidebar-screens/SidebarLibrary.qml"),
            QSize(300, 1800),
            [] { SidebarScreens::library(false); }},
        {QStringLiteral("sidebar-search"),
            QStringLiteral("qrc:/sidebar-screens/SidebarSearch.qml"),
            QSize(300, 640),
            [] { SidebarScreens::library(false); }},
        {QStringLiteral("sidebar-recording"),
            QStringLiteral("qrc:/sidebar-screens/SidebarLive.qml"),
            QSize(300, 760),
            [] { SidebarScreens::library(true); }},
    };
    return views;
}
