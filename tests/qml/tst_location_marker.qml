import QtQuick
import QtTest
import Pantrelo

// The live-location marker: the accuracy circle's size in pixels, and the heading sector's
// presence and direction, checked on the drawn pixels.
TestCase {
    id: testCase
    name: "LocationMarker"
    width: 200
    height: 200
    when: windowShown
    visible: true

    Component {
        id: sceneComponent
        Rectangle {
            property alias marker: marker
            width: 200
            height: 200
            color: "white"
            LocationMarker {
                id: marker
                x: 100
                y: 100
            }
        }
    }

    Component {
        id: sectionComponent
        NearbyStores {
            useRegistry: false
            storesModel: QtObject {
                property bool loading: false
                property bool failed: false
                property bool hasCentre: true
                property real centreLatitude: 50.06
                property real centreLongitude: 19.94
                property ListModel stores: ListModel {
                    function rowOf(id) { return -1 }
                }
            }
            favoritesModel: QtObject {
                signal changed()
                signal favoriteChanged(string id)
                property ListModel stores: ListModel {
                    function rowOf(id) { return -1 }
                }
                function isFavorite(id) { return false }
            }
            positionModel: QtObject {
                property bool hasPosition: true
                property real latitude: 50.06
                property real longitude: 19.94
                property bool unavailable: false
                property string problem: ""
            }
        }
    }

    function makeScene(properties) {
        const scene = createTemporaryObject(sceneComponent, testCase)
        for (const key in properties) scene.marker[key] = properties[key]
        return scene
    }
    // True when the pixel is noticeably tinted away from the white background.
    function tinted(image, x, y) {
        const c = image.pixel(x, y)
        return c.r < 0.94 && c.b > c.r
    }
    function white(image, x, y) {
        const c = image.pixel(x, y)
        return c.r > 0.98 && c.g > 0.98 && c.b > 0.98
    }

    function test_accuracyRadius_data() {
        return [
            { tag: "unknown accuracy: dot only", accuracy: 0, mpp: 2, radius: 0, circle: false },
            { tag: "30 m at 1.5 m/px", accuracy: 30, mpp: 1.5, radius: 20, circle: true },
            { tag: "zoomed out", accuracy: 30, mpp: 12, radius: 2.5, circle: false },
            { tag: "within the dot", accuracy: 7, mpp: 1, radius: 7, circle: false },
            { tag: "coarse fix, close zoom", accuracy: 1e7, mpp: 0.3, radius: 8192, circle: true },
            { tag: "no scale yet", accuracy: 30, mpp: 0, radius: 0, circle: false },
        ]
    }
    function test_accuracyRadius(data) {
        const scene = makeScene({ accuracy: data.accuracy, metresPerPixel: data.mpp })
        const marker = scene.marker
        const circle = findChild(marker, "accuracyCircle")
        const dot = findChild(marker, "dot")
        fuzzyCompare(marker.accuracyRadius, data.radius, 1e-9)
        compare(circle.visible, data.circle)
        if (data.circle) {
            fuzzyCompare(circle.width, 2 * data.radius, 1e-9)
            // Centred on the device point.
            fuzzyCompare(circle.x + circle.width / 2, 0, 1e-9)
            fuzzyCompare(circle.y + circle.height / 2, 0, 1e-9)
        }
        // The dot is always drawn, centred, 16 px.
        verify(dot.visible)
        compare(dot.width, 16)
        compare(dot.x + dot.width / 2, 0)
        compare(dot.y + dot.height / 2, 0)
    }

    function test_drawnCircleMatchesTheRadius() {
        const scene = makeScene({ accuracy: 50, metresPerPixel: 1 })
        waitForRendering(scene)
        const image = grabImage(scene)
        verify(tinted(image, 100, 100), "the dot")
        verify(tinted(image, 145, 100), "inside the circle")
        verify(tinted(image, 100, 55), "inside the circle")
        verify(white(image, 155, 100), "outside the circle")
        verify(white(image, 100, 45), "outside the circle")
    }

    function test_noSectorWithoutHeading() {
        const scene = makeScene({ hasHeading: false, heading: 90 })
        verify(!findChild(scene.marker, "headingSector").visible)
        waitForRendering(scene)
        const image = grabImage(scene)
        for (const p of [[125, 100], [75, 100], [100, 75], [100, 125]])
            verify(white(image, p[0], p[1]), "nothing at " + p)
    }

    // Headings are clockwise from north: the sector lies towards `towards` and not opposite.
    function test_sectorPointsAtHeading_data() {
        return [
            { tag: "north", heading: 0, towards: [100, 78], away: [100, 122] },
            { tag: "east", heading: 90, towards: [122, 100], away: [78, 100] },
            { tag: "south", heading: 180, towards: [100, 122], away: [100, 78] },
            { tag: "west", heading: 270, towards: [78, 100], away: [122, 100] },
            { tag: "north-east", heading: 45, towards: [116, 84], away: [84, 116] },
        ]
    }
    function test_sectorPointsAtHeading(data) {
        const scene = makeScene({ hasHeading: true, heading: data.heading })
        const sector = findChild(scene.marker, "headingSector")
        verify(sector.visible)
        compare(sector.rotation, data.heading)
        waitForRendering(scene)
        const image = grabImage(scene)
        verify(tinted(image, data.towards[0], data.towards[1]), "sector towards the heading")
        verify(white(image, data.away[0], data.away[1]), "nothing opposite")
        // About 60° wide: a point 45° off the heading lies outside it.
        const off = (data.heading + 45) * Math.PI / 180
        verify(white(image, Math.round(100 + 22 * Math.sin(off)),
                     Math.round(100 - 22 * Math.cos(off))), "narrower than 90°")
    }

    // On the map tab, before the live source has a fix, the marker stands at the position
    // model's point without accuracy; the live source runs only while the map tab is shown.
    function test_mapFallsBackToThePositionModel() {
        const section = createTemporaryObject(sectionComponent, testCase,
                                              { width: testCase.width, height: testCase.height })
        const map = findChild(section, "mapView")
        map.tileServer = ""
        waitForRendering(section)
        const marker = findChild(section, "locationMarker")
        const live = findChild(section, "liveLocation")
        verify(marker && live)
        tryCompare(live, "active", true)
        if (live.hasPosition) skip("this machine delivers a live position")
        verify(marker.visible)
        compare(marker.accuracy, 0)
        const at = map.toScreen(50.06, 19.94)
        fuzzyCompare(marker.x, at.x, 1e-6)
        fuzzyCompare(marker.y, at.y, 1e-6)
        // Earth's circumference over the world's width in pixels, at this latitude.
        const expected = 40075016.686 / (256 * Math.pow(2, map.zoom))
                         * Math.cos(50.06 * Math.PI / 180)
        fuzzyCompare(marker.metresPerPixel, expected, 1e-3)
        compare(findChild(marker, "headingSector").visible, live.hasHeading)

        mouseClick(findChild(section, "tabList"))
        tryCompare(live, "active", false)
        mouseClick(findChild(section, "tabMap"))
        tryCompare(live, "active", true)
    }
}
