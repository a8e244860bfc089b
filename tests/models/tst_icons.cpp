// The icon set: the SVG drawings of assets/icons, served as qrc:/Pantrelo/icons/<name>.svg.
// The screens name each icon in that one form; a name nothing serves shows an empty square
// (menus are not walked by the screen tests), a drawing nothing names is dead weight, and a
// drawing Qt's SVG renderer cannot draw is as missing as an absent one.
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

#include "map/stores/store_format.h"
#include "qml_sources.h"

using namespace pantrelo;

namespace {

const QString kIconDir = QStringLiteral(":/Pantrelo/icons");

QSet<QString> servedIcons() {
    QSet<QString> out;
    QDirIterator it(kIconDir, QDir::Files);
    while (it.hasNext()) out.insert(QFileInfo(it.next()).fileName());
    return out;
}

// The icons the screens name: literally, and the store details' rows by the name their
// model gives.
QMap<QString, QString> namedIcons() {
    QMap<QString, QString> out;  // icon file name -> where it is named
    static const QRegularExpression literal(
        QStringLiteral(R"(qrc:/Pantrelo/icons/([a-z_]+\.svg))"));
    const auto sources = qmlSources();
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        for (const auto& match : literal.globalMatch(it.value()))
            out.insert(match.captured(1), it.key());
    const QVariantMap store{
        {QStringLiteral("name"), QStringLiteral("Sklep")},
        {QStringLiteral("website"), QStringLiteral("https://sklep.pl")},
        {QStringLiteral("phoneNumber"), QStringLiteral("+48 22 123 45 67")},
        {QStringLiteral("address"), QStringLiteral("Prosta 1, Warszawa")},
        {QStringLiteral("openingHours"), QStringList{QStringLiteral("24/7")}},
        {QStringLiteral("osmPage"), QStringLiteral("https://www.openstreetmap.org/node/1")}};
    const QVariantList rows = StoreFormat().getDetails(store);
    for (const QVariant& row : rows)
        out.insert(row.toMap().value(QStringLiteral("icon")).toString() + QStringLiteral(".svg"),
                   QStringLiteral("StoreFormat::getDetails"));
    return out;
}

}  // namespace

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void sourcesAreFound() { QVERIFY(qmlSources().size() > 20); }

    void everyNamedIconIsServed() {
        const QSet<QString> served = servedIcons();
        const auto named = namedIcons();
        QVERIFY(named.size() > 20);
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            QVERIFY2(served.contains(it.key()),
                     qPrintable(it.key() + " named in " + it.value() + " is not in assets/icons"));
    }

    void everyServedIconIsNamed() {
        const auto named = namedIcons();
        for (const QString& icon : servedIcons())
            QVERIFY2(named.contains(icon), qPrintable(icon + " is shown nowhere"));
    }

    // A relative path means another thing in another QML module, and a PNG or a second
    // folder would be a second pipeline.
    void iconsAreNamedByTheirAbsolutePathOnly() {
        static const QRegularExpression anyIcon(QStringLiteral(R"([\w:/.]*icons/)"));
        const auto sources = qmlSources();
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            for (const auto& match : anyIcon.globalMatch(it.value())) {
                const int line = it.value().left(match.capturedStart()).count(u'\n') + 1;
                QVERIFY2(match.captured() == QLatin1String("qrc:/Pantrelo/icons/"),
                         qPrintable(QStringLiteral("%1:%2 names an icon as \"%3\"")
                                        .arg(it.key())
                                        .arg(line)
                                        .arg(match.captured())));
            }
        }
    }

    void drawingsRenderOnTheGrid_data() {
        QTest::addColumn<QString>("icon");
        for (const QString& icon : servedIcons()) QTest::newRow(qPrintable(icon)) << icon;
    }
    // On the 24-unit grid every stroke has the weight of the others; the ink must cover
    // some of the square at 1x and at 2x, or the renderer could not draw it.
    void drawingsRenderOnTheGrid() {
        QFETCH(QString, icon);
        QSvgRenderer svg(kIconDir + u'/' + icon);
        QVERIFY2(svg.isValid(), "not an SVG Qt can read");
        QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 24, 24));
        for (const int size : {24, 48}) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            svg.render(&painter);
            painter.end();
            int inked = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked >= size * size / 50,
                     qPrintable(QStringLiteral("%1 pixels inked at %2 px").arg(inked).arg(size)));
        }
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
