// The screens take every colour from AppColors and the keys of every Shortcut from
// KeyboardShortcuts: a colour written anywhere else escapes the theme (and the dark one), and
// a key sequence written anywhere else is missing from the list in the settings or says
// other keys than it.
#include <QColor>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "qml_sources.h"

namespace {

// The text with its comments blanked out, string literals kept; lines keep their numbers.
QString withoutComments(const QString& text) {
    QString out = text;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote || c == QLatin1Char('\n'))
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('/')) {
            for (; i < out.size() && out[i] != QLatin1Char('\n'); ++i) out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < out.size() && out[i + 1] == QLatin1Char('*')) {
            for (; i < out.size() && !(out[i] == QLatin1Char('*') && i + 1 < out.size() &&
                                       out[i + 1] == QLatin1Char('/'));
                 ++i)
                if (out[i] != QLatin1Char('\n')) out[i] = QLatin1Char(' ');
            if (i + 1 < out.size()) out[i] = out[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    return out;
}

// "transparent" is no colour but no fill, and may stand anywhere.
bool isNamedColour(const QString& literal) {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const QString& name : QColor::colorNames()) out.insert(name);
        out.remove(QStringLiteral("transparent"));
        return out;
    }();
    return names.contains(literal.toLower());
}

// Each "line: text" of `text` that writes a colour of its own.
QStringList colourLiterals(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("[\"']#[0-9a-fA-F]{3,8}[\"']"));
    static const QRegularExpression function(
        QStringLiteral("\\bQt\\s*\\.\\s*(rgba|rgb|hsla|hsl|hsva|hsv|darker|lighter|tint)\\s*\\("));
    static const QRegularExpression string(QStringLiteral("[\"']([A-Za-z]+)[\"']"));
    QStringList out;
    const QStringList lines = withoutComments(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        bool named = false;
        for (const auto& match : string.globalMatch(line))
            named = named || isNamedColour(match.captured(1));
        if (named || hex.match(line).hasMatch() || function.match(line).hasMatch())
            out << QStringLiteral("%1: %2").arg(n + 1).arg(line.trimmed());
    }
    return out;
}

// Each "line: text" of `text` that gives a Shortcut keys that KeyboardShortcuts does not.
QStringList sequenceLiterals(const QString& text) {
    static const QRegularExpression binding(QStringLiteral("\\bsequences?\\s*:\\s*(.*)"));
    QStringList out;
    const QStringList lines = withoutComments(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const auto match = binding.match(lines[n]);
        if (match.hasMatch() && !match.captured(1).startsWith(QLatin1String("KeyboardShortcuts.")))
            out << QStringLiteral("%1: %2").arg(n + 1).arg(lines[n].trimmed());
    }
    return out;
}

}  // namespace

class TestQmlSources : public QObject {
    Q_OBJECT

private slots:
    // The scanners themselves, on lines that must and must not be caught.
    void scanners_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("sequence");
        QTest::newRow("hex") << "color: \"#ff4caf50\"" << true << false;
        QTest::newRow("short hex, single quotes") << "color: cond ? '#fff' : x" << true << false;
        QTest::newRow("rgba") << "color: Qt.rgba(tint.r, tint.g, tint.b, 0.5)" << true << false;
        QTest::newRow("darker") << "border.color: Qt.darker(base, 1.2)" << true << false;
        QTest::newRow("named") << "Material.foreground: \"white\"" << true << false;
        QTest::newRow("named, capitalised") << "color: on ? \"Red\" : x" << true << false;
        QTest::newRow("transparent") << "color: \"transparent\"" << false << false;
        QTest::newRow("theme") << "color: AppColors.primary()" << false << false;
        QTest::newRow("commented") << "x: 1 // was \"#123456\", Qt.rgb(1, 0, 0)" << false << false;
        QTest::newRow("block comment") << "/* sequence: \"Ctrl+N\" */ x: 1" << false << false;
        QTest::newRow("web address") << "link: \"https://example.org/#abc\"" << false << false;
        QTest::newRow("text") << "text: \"Nowa lista\"" << false << false;
        QTest::newRow("sequence") << "sequence: \"Ctrl+N\"" << false << true;
        QTest::newRow("standard key") << "sequence: StandardKey.Print" << false << true;
        QTest::newRow("sequences") << "sequences: [\"Return\", \"Enter\"]" << false << true;
        QTest::newRow("from the list")
            << "sequence: KeyboardShortcuts.sequence(\"listAdd\")" << false << false;
        QTest::newRow("several from the list")
            << "sequences: KeyboardShortcuts.sequences(\"close\")" << false << false;
    }
    void scanners() {
        QFETCH(QString, text);
        QFETCH(bool, colour);
        QFETCH(bool, sequence);
        QCOMPARE(!colourLiterals(text).isEmpty(), colour);
        QCOMPARE(!sequenceLiterals(text).isEmpty(), sequence);
    }

    // Every QML file but `home` (which must exist), "file:line: text" for each line `scan` finds.
    void onlyIn_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("colours");
        QTest::newRow("colours") << "src/components/AppColors.qml" << true;
        QTest::newRow("Shortcut keys") << "src/components/KeyboardShortcuts.qml" << false;
    }
    void onlyIn() {
        QFETCH(QString, home);
        QFETCH(bool, colours);
        const auto scan = colours ? colourLiterals : sequenceLiterals;
        const auto sources = qmlSources();
        QVERIFY(sources.contains(home));
        QStringList found;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            if (it.key() != home)
                for (const QString& line : scan(it.value()))
                    found << it.key() + QLatin1Char(':') + line;
        QVERIFY2(found.isEmpty(),
                 qPrintable("written outside " + home + ":\n" + found.join(QLatin1Char('\n'))));
    }

    // A screen asking for a shortcut the list does not have would get no keys at all.
    void shortcutsAskedForAreListed() {
        const auto sources = qmlSources();
        const QString list = sources.value(QStringLiteral("src/components/KeyboardShortcuts.qml"));
        QSet<QString> known;
        static const QRegularExpression id(QStringLiteral("\\bid: \"(\\w+)\""));
        static const QRegularExpression part(QStringLiteral("\\b(\\w+): \\{ sequences?:"));
        for (const auto& match : id.globalMatch(list)) known.insert(match.captured(1));
        QVERIFY(known.contains(QStringLiteral("listAdd")));
        QSet<QString> parts;
        for (const auto& match : part.globalMatch(list)) parts.insert(match.captured(1));
        QVERIFY(parts.contains(QStringLiteral("previous")));
        // sequence("id"), sequences("id.part"), entry("id"), hint(text, "id").
        static const QRegularExpression asked(QStringLiteral(
            "KeyboardShortcuts\\.(?:sequences?\\(|entry\\(|hint\\((?:\"[^\"]*\"|[^,()\"]+), )"
            "\"(\\w+)(?:\\.(\\w+))?\""));
        QStringList unknown;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            for (const auto& match : asked.globalMatch(it.value()))
                if (!known.contains(match.captured(1)) ||
                    (match.hasCaptured(2) && !parts.contains(match.captured(2))))
                    unknown << it.key() + QStringLiteral(": ") + match.captured(0);
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestQmlSources)
#include "tst_qml_sources.moc"
