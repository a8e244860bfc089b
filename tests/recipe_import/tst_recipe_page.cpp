// The page reader on pages written for these tests: every shape of JSON-LD that sites emit,
// microdata, broken JSON, the Polish code pages, HTML inside the texts, pages without a
// recipe and a very large page; and the editor's draft made of what was read.
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include "recipes/import/page_text.h"
#include "recipes/import/recipe_draft.h"
#include "recipes/import/recipe_page.h"

using namespace pantrelo;

using namespace recipe_import;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(RECIPE_PAGES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

std::optional<PageRecipe> readFixture(const QString& name) {
    return readRecipePage(decodePage(fixture(name)));
}

// Sections as "§ name", so that a table row shows the whole preparation.
QStringList linesOf(const PageRecipe& recipe) {
    QStringList out;
    for (const Instruction& line : recipe.instructions)
        out << (line.isSection ? QStringLiteral("§ ") + line.text : line.text);
    return out;
}

}  // namespace

class RecipePageTest : public QObject {
    Q_OBJECT

private slots:
    void readsEveryShape_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("ingredients");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QStringList>("categories");

        QTest::newRow("one object, HowToStep with positions")
            << "mizeria.html"
            << "Mizeria" << QStringList{"2 długie ogórki",    "1 mała cebula",
                                        "200 g śmietany 18%", "1 łyżka soku z cytryny",
                                        "pęczek koperku",     "szczypta cukru",
                                        "sól i pieprz"}
            << QStringList{"Ogórki umyj i pokrój w cienkie plasterki.",
                           "Posól je i odstaw na 15 minut.", "Odlej wodę, którą puściły.",
                           "Dodaj cebulę, śmietanę, sok z cytryny i cukier.",
                           "Wymieszaj i posyp koperkiem."}
            << true << QStringList{"Sałatki", "Dodatki"};
        QTest::newRow("array, @type array, instructions one string")
            << "array_type_list.html"
            << "Placki ziemniaczane" << QStringList{"1 kg ziemniaków", "1 jajko", "2 łyżki mąki"}
            << QStringList{"Ziemniaki zetrzyj na tarce.", "Dodaj jajko i mąkę.",
                           "Smaż na rozgrzanym oleju."}
            << false << QStringList{};
        QTest::newRow("@graph, older ingredients, list of strings")
            << "graph.html"
            << "Żurek" << QStringList{"500 ml zakwasu", "biała kiełbasa", "2 jajka"}
            << QStringList{"Ugotuj kiełbasę.", "Dodaj zakwas.", "Podawaj z jajkiem."} << false
            << QStringList{"Zupy", "Wielkanoc"};
        QTest::newRow("nested under an article, HowToSection")
            << "nested_sections.html"
            << "Sernik" << QStringList{"1 kg twarogu", "5 jajek", "200 g herbatników"}
            << QStringList{"§ Spód", "Pokrusz herbatniki.",       "Wyłóż nimi formę.",
                           "§ Masa", "Zmiksuj twaróg z jajkami.", "Piecz godzinę w 170°C."}
            << false << QStringList{};
        QTest::newRow("control characters inside strings")
            << "control_chars.html"
            << "Kisiel domowy" << QStringList{"1 l soku", "3 łyżki mąki ziemniaczanej"}
            << QStringList{"Zagotuj sok.", "Wlej mąkę rozrobioną w wodzie.",
                           "Mieszaj do zgęstnienia."}
            << false << QStringList{};
        QTest::newRow("unescaped quotes in a commented block")
            << "unescaped_quotes.html"
            << "Sałatka \"Babci\" z jajkiem" << QStringList{"4 jajka", "majonez \"kielecki\""}
            << QStringList{"Pokrój jajka w \"kostkę\"."} << false << QStringList{};
        QTest::newRow("JSON-LD in a content attribute")
            << "content_attribute.html"
            << "Kompot z rabarbaru" << QStringList{"4 łodygi rabarbaru", "2 l wody"}
            << QStringList{"Pokrój rabarbar. Gotuj 10 minut."} << false << QStringList{};
        QTest::newRow("ISO-8859-2 from http-equiv")
            << "latin2.html"
            << "Gołąbki z kaszą"
            << QStringList{"główka kapusty", "200 g kaszy gryczanej", "źdźbło szczypiorku"}
            << QStringList{"Sparz liście.", "Zawiń farsz.", "Duś pół godziny."} << false
            << QStringList{"Obiady"};
        QTest::newRow("windows-1250 from meta charset")
            << "windows1250.html"
            << "Gołąbki „śląskie”"
            << QStringList{"główka kapusty", "200 g kaszy gryczanej", "źdźbło szczypiorku"}
            << QStringList{"Sparz liście.", "Zawiń farsz.", "Duś pół godziny."} << false
            << QStringList{"Obiady"};
        QTest::newRow("microdata, steps in an ordered list")
            << "microdata.html"
            << "Pierogi ruskie"
            << QStringList{"500 g mąki", "250 ml ciepłej wody", "400 g ziemniaków & twarogu"}
            << QStringList{"Zagnieć ciasto z mąki i wody.", "Wymieszaj ziemniaki z twarogiem.",
                           "Lep pierogi i gotuj 3 minuty od wypłynięcia."}
            << true << QStringList{"Obiady"};
        QTest::newRow("JSON-LD before microdata") << "both_forms.html"
                                                  << "Bigos z JSON-LD" << QStringList{"kapusta"}
                                                  << QStringList{} << false << QStringList{};
        QTest::newRow("tags and entities in the texts")
            << "html_in_texts.html"
            << "Ciasto & kruszonka – ‘szybkie’"
            << QStringList{"250 g masła", "1 szklanka cukru (do smaku)", "2 jajka",
                           "10 < 20 dag mąki"}
            << QStringList{"Utrzyj masło z cukrem.", "Dodaj jajka … i mąkę.", "Piecz 40 minut."}
            << false << QStringList{"Ciasta", "Desery"};
        QTest::newRow("no ingredients: what there is")
            << "partial.html"
            << "Herbata z imbirem" << QStringList{} << QStringList{"Zalej imbir wrzątkiem."}
            << false << QStringList{};
    }
    void readsEveryShape() {
        QFETCH(QString, file);
        const auto recipe = readFixture(file);
        QVERIFY(recipe);
        QTEST(recipe->title, "title");
        QTEST(recipe->ingredients, "ingredients");
        QTEST(linesOf(*recipe), "steps");
        QTEST(recipe->numbered, "numbered");
        QTEST(recipe->categories, "categories");
    }

    void refusesPagesWithoutARecipe_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("an article and recipe-like HTML") << fixture("no_recipe.html");
        QTest::newRow("JSON-LD cut by the quotes of its attribute")
            << fixture("content_attribute_broken.html");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("broken JSON beyond repair") << QByteArray(
            "<script type=application/ld+json>{\"@type\": \"Recipe\", "
            "\"name\": [}</script>");
        QTest::newRow("the word Recipe is not the type") << QByteArray(
            "<script type=application/ld+json>{\"@type\": \"RecipeCollection\", "
            "\"name\": \"Zbiór\"}</script>");
        QTest::newRow("a script that is not JSON-LD")
            << QByteArray("<script>var r = {\"@type\": \"Recipe\", \"name\": \"X\"};</script>");
        QTest::newRow("microdata of another type") << QByteArray(
            "<div itemscope itemtype=\"https://schema.org/Recipes\">"
            "<b itemprop=name>X</b></div>");
        QTest::newRow("an unclosed tag at the end") << QByteArray("<html><body><div class=\"a");
    }
    void refusesPagesWithoutARecipe() {
        QFETCH(QByteArray, page);
        QVERIFY(!readRecipePage(decodePage(page)));
    }

    void findsTheRecipeAtTheEndOfAVeryLargePage() {
        // About 9 MB of ordinary markup before the recipe, as long pages with comments have.
        QByteArray page = "<html><head><meta charset=utf-8></head><body>";
        const QByteArray filler =
            "<div class=\"comment\"><p>Świetny przepis, dziękuję! &amp; "
            "<a href=\"/x\">odpowiedz</a></p></div>\n";
        while (page.size() < 9'000'000) page += filler;
        page += fixture("mizeria.html");
        const auto recipe = readRecipePage(decodePage(page));
        QVERIFY(recipe);
        QCOMPARE(recipe->title, QString("Mizeria"));
        QCOMPARE(recipe->stepCount(), 5);
    }

    void decodesEntities_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("named") << "a &amp; b &oacute;&Lstrok;&zdot;"
                               << "a & b óŁż";
        QTest::newRow("decimal") << "&#243;&#322;"
                                 << "ół";
        QTest::newRow("hexadecimal, either case") << "&#xF3;&#X142;"
                                                  << "ół";
        QTest::newRow("windows-1252 range as browsers read it") << "&#150;&#132;"
                                                                << "–„";
        QTest::newRow("no semicolon") << "&amp b &#243x"
                                      << "& b óx";
        QTest::newRow("unknown names stay") << "AT&T &bogus; &;"
                                            << "AT&T &bogus; &;";
        QTest::newRow("out of range") << "&#0;&#x110000;&#xD800;&#99999999999;"
                                      << "\uFFFD\uFFFD\uFFFD\uFFFD";
        QTest::newRow("outside the basic plane") << "&#x1F345;" << QString::fromUtf8("🍅");
    }
    void decodesEntities() {
        QFETCH(QString, text);
        QTEST(decodeEntities(text), "decoded");
    }

    void cleansTextsAsAReaderSeesThem_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("blanks") << "  dwa\t\n jajka\u00A0 "
                                << "dwa jajka";
        QTest::newRow("inline tags join") << "<b>sa</b>l<i>t</i>"
                                          << "salt";
        QTest::newRow("block tags part") << "jeden<br/>dwa</p><p>trzy"
                                         << "jeden dwa trzy";
        QTest::newRow("a lone less-than") << "czas < 5 min"
                                          << "czas < 5 min";
        QTest::newRow("tags encoded twice") << "&lt;strong&gt;gruba&lt;/strong&gt;"
                                            << "gruba";
        QTest::newRow("doubled parentheses") << "sól ((do smaku)) i (((pieprz)))"
                                             << "sól (do smaku) i (pieprz)";
        QTest::newRow("single parentheses stay") << "mąka (tortowa)"
                                                 << "mąka (tortowa)";
        QTest::newRow("soft hyphens") << "prze\u00ADpis"
                                      << "przepis";
        QTest::newRow("unclosed tag") << "pół <b szklanki"
                                      << "pół <b szklanki";
    }
    void cleansTextsAsAReaderSeesThem() {
        QFETCH(QString, raw);
        QTEST(cleanText(raw), "clean");
    }

    void takesTheCharacterSetFromHeaderMetaOrDefault_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        const QByteArray latin2Body = "<p>\xB3\xF3\xBF\xBF</p>";  // łóżż in ISO-8859-2
        QTest::newRow("header") << latin2Body << QByteArray("text/html; charset=ISO-8859-2")
                                << "<p>łóżż</p>";
        QTest::newRow("header over meta")
            << QByteArray("<meta charset=utf-8>" + latin2Body)
            << QByteArray("text/html;charset=\"iso-8859-2\"") << "<meta charset=utf-8><p>łóżż</p>";
        QTest::newRow("meta charset") << QByteArray("<meta charset=\"iso-8859-2\">" + latin2Body)
                                      << QByteArray() << "<meta charset=\"iso-8859-2\"><p>łóżż</p>";
        QTest::newRow("windows-1250 letters that Latin-2 places elsewhere")
            << QByteArray("<META CHARSET=windows-1250>\x9C\x9F\xB9") << QByteArray()
            << "<META CHARSET=windows-1250>śźą";
        QTest::newRow("UTF-8 by default") << QByteArray("żółw") << QByteArray() << "żółw";
        QTest::newRow("byte-order mark over a wrong label")
            << QByteArray("\xEF\xBB\xBF<meta charset=iso-8859-2>ż") << QByteArray()
            << "<meta charset=iso-8859-2>ż";
        QTest::newRow("invalid UTF-8 becomes replacement") << QByteArray(
                                                                  "a\xFF"
                                                                  "b")
                                                           << QByteArray() << "a\uFFFDb";
        QTest::newRow("unknown label reads as UTF-8")
            << QByteArray("<meta charset=x-nonsense>ż") << QByteArray()
            << "<meta charset=x-nonsense>ż";
    }
    void takesTheCharacterSetFromHeaderMetaOrDefault() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QTEST(decodePage(bytes, contentType), "text");
    }

    void repairKeepsValidJsonAsItIs_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("escapes") << "{\"a\": \"x \\\" y \\\\ z \\n\", \"b\": [\"\\\"\", \"\\\\\"]}";
        QTest::newRow("quotes before separators") << "{\"a\":\"b\",\"c\":{\"d\":[1,\"e\"]}}";
        QTest::newRow("spaces") << "[ \"a\" ,\n\"b\" ]";
    }
    void repairKeepsValidJsonAsItIs() {
        QFETCH(QString, json);
        const auto before = QJsonDocument::fromJson(json.toUtf8());
        QVERIFY(!before.isNull());
        QCOMPARE(QJsonDocument::fromJson(repairJson(json).toUtf8()), before);
    }

    void draftNumbersStepsKeepsSectionsAndNamesTheSource() {
        PageRecipe recipe;
        recipe.title = "Sernik";
        recipe.ingredients = {"twaróg"};
        recipe.instructions = {{true, "Spód"}, {false, "Pokrusz."},    {false, "Wyłóż."},
                               {true, "Masa"}, {false, "2) Zmiksuj."}, {false, "Piecz."}};
        recipe.numbered = true;
        const RecipeDraft draft = makeDraft(recipe, "https://przepisy.example/sernik");
        QCOMPARE(draft.preparation,
                 QString("Spód\n\n1. Pokrusz.\n\n2. Wyłóż.\n\nMasa\n\n2) Zmiksuj.\n\n2. Piecz.\n\n"
                         "Źródło: https://przepisy.example/sernik"));
        QCOMPARE(draft.stepCount, 4);
        QCOMPARE(draft.categories, QStringList{"Inne"});

        recipe.numbered = false;
        recipe.categories = {"Ciasta"};
        const RecipeDraft plain = makeDraft(recipe, "/tmp/sernik.html");
        QVERIFY(plain.preparation.startsWith("Spód\n\nPokrusz.\n\nWyłóż."));
        QVERIFY(plain.preparation.endsWith("\n\nŹródło: /tmp/sernik.html"));
        QCOMPARE(plain.categories, QStringList{"Ciasta"});
    }

    void countsInPolish_data() {
        QTest::addColumn<int>("ingredients");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("7, 5") << 7 << 5 << "7 składników, 5 kroków";
        QTest::newRow("1, 1") << 1 << 1 << "1 składnik, 1 krok";
        QTest::newRow("3, 22") << 3 << 22 << "3 składniki, 22 kroki";
        QTest::newRow("12, 0") << 12 << 0 << "12 składników, 0 kroków";
        QTest::newRow("104, 113") << 104 << 113 << "104 składniki, 113 kroków";
    }
    void countsInPolish() {
        QFETCH(int, ingredients);
        QFETCH(int, steps);
        QTEST(countsText(ingredients, steps), "text");
    }
};

QTEST_GUILESS_MAIN(RecipePageTest)
#include "tst_recipe_page.moc"
