import QtQuick
import Lyra.App

// The phone shell's root.
Item {
    objectName: "homePageMaterial"
    HomePage { anchors.fill: parent }
}
