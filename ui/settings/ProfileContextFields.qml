import QtQuick
import Norvane.Theme
import Norvane.Settings

// Role and company side by side, then the description of the activity.
Column {
    id: fields

    required property var profile

    spacing: 10

    Row {
        spacing: 10

        Column {
            width: (fields.width - 10) / 2
            spacing: 4

            SettingsNote {
                text: qsTr("Ruolo")
            }
            SettingsTextField {
                objectName: "roleField"
                width: parent.width
                placeholderText: qsTr("es. Titolare")
                value: fields.profile.role
                onEdited: text => fields.profile.role = text
            }
        }
        Column {
            width: (fields.width - 10) / 2
            spacing: 4

            SettingsNote {
                text: qsTr("Azienda")
            }
            SettingsTextField {
                objectName: "companyField"
                width: parent.width
                placeholderText: qsTr("es. Studio Bianchi")
                value: fields.profile.company
                onEdited: text => fields.profile.company = text
            }
        }
    }

    SettingsNote {
        topPadding: 6
        text: qsTr("Descrizione dell'attività")
    }

    Rectangle {
        width: fields.width
        height: 70 + 12
        radius: 8
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 6
            contentWidth: width
            contentHeight: editor.contentHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            TextEdit {
                id: editor
                objectName: "bioEditor"
                width: flick.width
                height: Math.max(flick.height, contentHeight)
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                font.pixelSize: Fonts.body
                color: ThemeManager.ink
                selectionColor: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.35)
                selectedTextColor: ThemeManager.ink
                onTextChanged: if (activeFocus && text !== fields.profile.bio) fields.profile.bio = text
                onCursorRectangleChanged: {
                    if (cursorRectangle.y < flick.contentY)
                        flick.contentY = cursorRectangle.y
                    else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                        flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
                }

                Binding on text {
                    when: !editor.activeFocus
                    value: fields.profile.bio
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }
}
