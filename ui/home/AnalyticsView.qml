import QtQuick
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// "Andamento": the user's meetings over a day, a week or a month — time, counts, the hours
// chart and the breakdowns by project and by person. It reads the store and changes nothing.
Item {
    id: page

    // What the window's Home, End and page keys move.
    readonly property Flickable scroller: scroll.flickable

    readonly property AnalyticsViewModel model: AnalyticsViewModel {}

    // The notes are looked at again from disk: over a large library while the page is made, on
    // threads of its own beside the first frame; over a small one, on this thread, once the page
    // shows what the store holds.
    Component.onCompleted: page.model.lookAhead()
    FirstFrame {
        onDrawn: page.model.appear()
    }

    ThemedScrollView {
        id: scroll
        anchors.fill: parent

        ReadingColumn {
            id: reading
            width: scroll.contentWidth
            height: implicitHeight
            maxWidth: 880

            Column {
                width: parent.width
                spacing: 20

                AnalyticsHeader {
                    width: parent.width
                    model: page.model
                }

                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.callout
                    color: ThemeManager.secondaryLabel
                    text: qsTr("Uno specchio dei tuoi incontri nel periodo: quanto tempo, con chi, cosa ne è uscito. Non traccia app o siti — solo i tuoi incontri.")
                }

                AnalyticsFigures {
                    width: parent.width
                    model: page.model
                }

                StatCard {
                    objectName: "hoursCard"
                    width: parent.width
                    title: page.model.hoursTitle

                    BarChart {
                        objectName: "barChart"
                        visible: page.model.meetingCount > 0
                        width: parent.width
                        height: visible ? 180 : 0
                        bins: page.model.bins
                        accent: ThemeManager.accent
                    }
                    Text {
                        objectName: "hoursEmpty"
                        visible: page.model.meetingCount === 0
                        width: parent.width
                        textFormat: Text.PlainText
                        font.pixelSize: Fonts.callout
                        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
                        text: qsTr("Nessun incontro nel periodo.")
                    }
                }

                RowLayout {
                    width: parent.width
                    spacing: 16

                    StatCard {
                        objectName: "projectCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        title: qsTr("Per progetto")

                        Column {
                            width: parent.width
                            spacing: 18

                            DonutChart {
                                objectName: "donutChart"
                                visible: page.model.projectRows.length > 0
                                anchors.horizontalCenter: parent.horizontalCenter
                                values: page.model.donutValues
                                colors: page.model.donutColors
                                centerTop: page.model.hoursText
                                centerBottom: qsTr("in incontro")
                            }
                            BreakdownList {
                                objectName: "projectList"
                                width: parent.width
                                rows: page.model.projectRows
                            }
                        }
                    }
                    StatCard {
                        objectName: "peopleCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        title: qsTr("Per persona — azioni aperte")

                        BreakdownList {
                            objectName: "peopleList"
                            width: parent.width
                            rows: page.model.peopleRows
                        }
                    }
                }
            }
        }
    }
}
