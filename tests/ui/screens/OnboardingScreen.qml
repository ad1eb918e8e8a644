import QtQuick
import Norvane.Theme
import Norvane.Maintenance

// The first-run guide at one of its pages.
OnboardingView {
    id: guide
    property int page: 0
    Component.onCompleted: {
        for (let i = 0; i < page; ++i)
            guide.model.next()
    }
}
