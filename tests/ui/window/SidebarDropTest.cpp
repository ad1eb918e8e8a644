/*
 * Checks how text dropped on the sidebar is read and carried out, and how drags and the pointer
 * mark its rows. A payload is plain text: a fixed prefix makes it a project, and anything else is
 * taken as a meeting's id, which counts only if the library holds it. receive() reports at once
 * whether a drop is accepted, while its effect follows on a later turn of the event loop, so the
 * drops here go through a helper that settles before the store is examined. The drag, target and
 * hover state lives in the window's view model, from which the sidebar's rows take their marks.
 */
#include "ui/window/SidebarDrop.h"
#include "tests/ui/window/SidebarFixture.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using Role = SidebarModel::Role;

// Starts each test from a fresh library with the projects Acme, Beta and Gamma, and adds the one
// step that the drop tests share.
class SidebarDropTest : public SidebarLibraryFixture
{
protected:
    // A drop as the drop area makes it, handled on the next turn.
    bool dropText(const QString &text, const QString &project, bool hasText = true)
    {
        // The result is kept from before settling because it says only that the drop was taken,
        // not that it changed anything.
        const bool accepted = sidebar->drop()->receive(text, project, hasText);
        settle();
        return accepted;
    }
};

TEST_F(SidebarDropTest, PayloadsNameAMeetingOrAProjectAfterAFixedPrefix)
{
    using Kind = SidebarDrop::Payload::Kind;
    struct Case {
        QString text;
        Kind kind;
        QString name;
    };
    // The prefix counts only at the very start and in exact case, so a capital letter or a leading
    // space turns the text into a meeting's id. Whatever follows it is the name, unaltered: "R&D /
    // 2026: piano" keeps its slash and colon, and the bare prefix gives a project with an empty
    // name.
    const QList<Case> cases = {
        {QStringLiteral("2026-03-01_10-00-00"), Kind::meeting, QStringLiteral("2026-03-01_10-00-00")},
        {QStringLiteral("norvane-folder:Acme"), Kind::project, QStringLiteral("Acme")},
        {QStringLiteral("norvane-folder:R&D / 2026: piano"), Kind::project, QStringLiteral("R&D / 2026: piano")},
        {QStringLiteral("norvane-folder:"), Kind::project, QString()},
        {QStringLiteral("Norvane-folder:Acme"), Kind::meeting, QStringLiteral("Norvane-folder:Acme")},
        {QStringLiteral(" norvane-folder:Acme"), Kind::meeting, QStringLiteral(" norvane-folder:Acme")},
        {QStringLiteral("testo qualsiasi\n"), Kind::meeting, QStringLiteral("testo qualsiasi\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SidebarDrop::parse(c.text), (SidebarDrop::Payload{c.kind, c.name}));
    }
    // Writing and reading a payload must be inverses, even for a name with separators in it.
    EXPECT_EQ(SidebarDrop::parse(SidebarDrop::forProject(QStringLiteral("a/b:c"))).name, QStringLiteral("a/b:c"));
}

TEST_F(SidebarDropTest, DropsActOnlyOnWhatTheLibraryHolds)
{
    const QStringList order{QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    struct Case {
        const char *what;
        QString text;
        QString target; // empty: "Registrazioni"
        QStringList folders; // the order after the drop
        // std::nullopt stands for a meeting outside any project, here and in the next field.
        std::optional<QString> looseProject; // the loose meeting's project after it
        std::optional<QString> acmeProject; // the Acme meeting's project after it
    };
    // A dropped project lands directly before its target, whichever way it travels. From Acme,
    // Beta, Gamma, dropping Gamma onto Acme gives Gamma, Acme, Beta, and dropping Acme onto Gamma
    // gives Beta, Acme, Gamma. The last five cases must leave the order and both meetings as they
    // were.
    const QList<Case> cases = {
        {"a meeting onto a project",
            kLoose,
            QStringLiteral("Beta"),
            order,
            QStringLiteral("Beta"),
            QStringLiteral("Acme")},
        {"a meeting out of its project", kInAcme, {}, order, std::nullopt, std::nullopt},
        {"Gamma onto Acme",
            QStringLiteral("norvane-folder:Gamma"),
            QStringLiteral("Acme"),
            {QStringLiteral("Gamma"), QStringLiteral("Acme"), QStringLiteral("Beta")},
            std::nullopt,
            QStringLiteral("Acme")},
        {"Acme onto Gamma",
            QStringLiteral("norvane-folder:Acme"),
            QStringLiteral("Gamma"),
            {QStringLiteral("Beta"), QStringLiteral("Acme"), QStringLiteral("Gamma")},
            std::nullopt,
            QStringLiteral("Acme")},
        {"a project onto itself",
            QStringLiteral("norvane-folder:Beta"),
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"a project onto Registrazioni",
            QStringLiteral("norvane-folder:Gamma"),
            {},
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"an unknown project",
            QStringLiteral("norvane-folder:Delta"),
            QStringLiteral("Acme"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"foreign text",
            QStringLiteral("https://example.com/x"),
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
        {"a path that is no meeting",
            QStringLiteral("../") + kInAcme,
            QStringLiteral("Beta"),
            order,
            std::nullopt,
            QStringLiteral("Acme")},
    };
    // The cases share one library, so each pass first undoes what the one before may have moved.
    // Sorting alphabetically brings back the starting order, because the three names are in that
    // order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the starting arrangement.
        (void)store->assign(*std::find_if(store->meetings().cbegin(),
                                store->meetings().cend(),
                                [](const Meeting &m) { return m.id == kLoose; }),
            std::nullopt);
        (void)store->assign(*std::find_if(store->meetings().cbegin(),
                                store->meetings().cend(),
                                [](const Meeting &m) { return m.id == kInAcme; }),
            QStringLiteral("Acme"));
        (void)store->sortFoldersAlphabetically();
        view->setDraggingFolder(QStringLiteral("Beta")); // left by an earlier, cancelled drag
        settle();

        // Unknown projects and foreign text are accepted too, since the drop carries text; they
        // just have no effect. Each drop also ends the drag, which the check for an empty dragging
        // folder confirms.
        EXPECT_TRUE(dropText(c.text, c.target));
        EXPECT_EQ(store->folders(), c.folders);
        EXPECT_EQ(projectOf(kLoose), c.looseProject);
        EXPECT_EQ(projectOf(kInAcme), c.acmeProject);
        EXPECT_TRUE(view->draggingFolder().isEmpty());
        // The rows follow the store.
        SidebarModel fresh;
        // A model built from scratch over the same view shows what the rows should be, so the
        // sidebar's updated rows are compared with it one by one.
        fresh.setView(view.get());
        EXPECT_EQ(sidebar->rows(), fresh.rows());
    }

    // A drop without text is refused and leaves the drag state alone.
    view->setDraggingFolder(QStringLiteral("Beta"));
    // The same call with hasText false is the one refusal in these tests, and the earlier drag
    // stays recorded.
    EXPECT_FALSE(dropText({}, QStringLiteral("Acme"), false));
    EXPECT_EQ(view->draggingFolder(), QStringLiteral("Beta"));
}

TEST_F(SidebarDropTest, DropsThatChangeNothingWriteNothing)
{
    const QByteArray before = metaOf(kInAcme);
    // Rewriting the same content would leave the bytes equal but move the modification time, so
    // both are compared.
    const QDateTime stamp = QFileInfo(root + u'/' + kInAcme + QStringLiteral("/meta.json")).lastModified();
    EXPECT_TRUE(dropText(kInAcme, QStringLiteral("Acme")));
    EXPECT_EQ(metaOf(kInAcme), before);
    EXPECT_EQ(QFileInfo(root + u'/' + kInAcme + QStringLiteral("/meta.json")).lastModified(), stamp);
    // The loose meeting has no "meta.json", and dropping it where it already is must not create
    // one.
    EXPECT_TRUE(dropText(kLoose, {}));
    EXPECT_FALSE(hasMeta(kLoose));
}

TEST_F(SidebarDropTest, DragsAndThePointerMarkTheRowsThroughTheWindowsFields)
{
    const QString a = QStringLiteral("project:Acme");
    const QString b = QStringLiteral("project:Beta");

    // A meeting drag clears what a cancelled project drag left.
    EXPECT_EQ(sidebar->drop()->startMeetingDrag(kLoose), kLoose);
    EXPECT_TRUE(view->draggingFolder().isEmpty());
    // Starting a project drag does two things: it returns the payload that receive() later reads,
    // and it records the project in the view.
    EXPECT_EQ(sidebar->drop()->startProjectDrag(QStringLiteral("Acme")), QStringLiteral("norvane-folder:Acme"));
    EXPECT_EQ(view->draggingFolder(), QStringLiteral("Acme"));
    // A project over another marks where it lands; leaving that row clears the target.
    sidebar->drop()->targetProject(QStringLiteral("Beta"), true);
    EXPECT_TRUE(role(b, Role::InsertionMarkRole).toBool());
    sidebar->drop()->targetProject(QStringLiteral("Beta"), false);
    EXPECT_TRUE(view->dropTargetFolder().isEmpty());
    EXPECT_FALSE(role(b, Role::InsertionMarkRole).toBool());

    // Leaving a row clears the hover only when no other row took it meanwhile.
    sidebar->drop()->hoverProject(QStringLiteral("Acme"), true);
    EXPECT_TRUE(role(a, Role::HoveredRole).toBool());
    sidebar->drop()->hoverProject(QStringLiteral("Beta"), true);
    // The pointer may enter the new row before the old one reports that it left. This late message
    // names Acme while Beta is hovered, so it must be ignored; clearing without comparing names
    // would lose Beta's highlight.
    sidebar->drop()->hoverProject(QStringLiteral("Acme"), false);
    EXPECT_EQ(view->hoveredFolder(), QStringLiteral("Beta"));
    EXPECT_FALSE(role(a, Role::HoveredRole).toBool());
    EXPECT_TRUE(role(b, Role::HoveredRole).toBool());

    sidebar->drop()->targetRoot(true);
    EXPECT_TRUE(role(QStringLiteral("root"), Role::DropTargetRole).toBool());
}

} // namespace
