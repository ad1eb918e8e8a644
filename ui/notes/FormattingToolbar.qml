import QtQuick
import Norvane.Theme
import Norvane.Notes

// The six Markdown buttons above a live editor; they act through the editor's controller.
Item {
    id: toolbar

    property MarkdownEditorController controller

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 10

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(ThemeManager.card.r, ThemeManager.card.g, ThemeManager.card.b, 0.6)
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
    }

    component Separator: Item {
        width: 9
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 16
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.12)
        }
    }

    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        ToolbarButton {
            objectName: "headingButton"
            symbol: "number"
            help: qsTr("Titolo")
            Accessible.name: qsTr("Titolo")
            onClicked: if (toolbar.controller) toolbar.controller.prefixLines("## ")
        }
        ToolbarButton {
            objectName: "boldButton"
            symbol: "bold"
            help: qsTr("Grassetto")
            Accessible.name: qsTr("Grassetto")
            onClicked: if (toolbar.controller) toolbar.controller.wrap("**", qsTr("grassetto"))
        }
        ToolbarButton {
            objectName: "italicButton"
            symbol: "italic"
            help: qsTr("Corsivo")
            Accessible.name: qsTr("Corsivo")
            onClicked: if (toolbar.controller) toolbar.controller.wrap("*", qsTr("corsivo"))
        }
        Separator {}
        ToolbarButton {
            objectName: "bulletButton"
            symbol: "list.bullet"
            help: qsTr("Elenco puntato")
            Accessible.name: qsTr("Elenco")
            onClicked: if (toolbar.controller) toolbar.controller.prefixLines("- ")
        }
        ToolbarButton {
            objectName: "todoButton"
            symbol: "checklist"
            help: qsTr("Casella da spuntare")
            Accessible.name: qsTr("Azione")
            onClicked: if (toolbar.controller) toolbar.controller.prefixLines("- [ ] ")
        }
        Separator {}
        ToolbarButton {
            objectName: "linkButton"
            symbol: "link"
            help: qsTr("Link")
            Accessible.name: qsTr("Link")
            onClicked: if (toolbar.controller) toolbar.controller.insertLink()
        }
    }
}
