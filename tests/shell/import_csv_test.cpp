// Delimited text import: delimiter detection, quoting, kinds from the second line, row rules.
#include "import_test_support.h"
#include "shell/import_csv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <iterator>
#include <random>

using namespace quorel;
using namespace quorel::test;

namespace {

TEST(CsvImport, DelimiterIsTheMostFrequentCandidateEarlierWinningTies) {
    struct Case {
        const char16_t* line;
        char16_t want;
    };
    for (const Case& c : {Case{u"a;b,c", u';'}, Case{u"x,y", u','}, Case{u"a\tb\tc;d", u'\t'}, Case{u"a|b", u'|'},
                          Case{u"ab", u';'}, Case{u"a,b|c|d;e", u'|'}})
        EXPECT_EQ(DetectDelimiter(c.line), QChar(c.want)) << QString::fromUtf16(c.line).toStdString();
}

TEST(CsvImport, SemicolonHeaderWithCommaInAName) {
    DataTable t;
    importCSVText("a;b,c\n1;x\n", t);
    expectTable(t, {{"a", KindNumber}, {"b,c", KindText}}, {{N(1), T("x")}});
}

TEST(CsvImport, CommaDelimitedSecondLineGivesTwoNumbers) {
    DataTable t;
    importCSVText("x,y\n1,5\n", t);
    expectTable(t, {{"x", KindNumber}, {"y", KindNumber}}, {{N(1), N(5)}});
}

TEST(CsvImport, DecimalCommaWithSemicolonsAndMissingValues) {
    // ',' marks decimals; blanks and non-numbers in numeric fields stay missing; blank lines and
    // lines of delimiters only make no record; items beyond the fields are ignored; short lines
    // leave the rest missing; CR LF line ends are accepted.
    DataTable t;
    const ImportResult r = importCSVText("trat;y;z\r\nA;1,5;2\r\n\r\n;;\r\nB;;x;extra\r\n   \r\nC;2.25\r\n", t);
    expectTable(t, {{"trat", KindText}, {"y", KindNumber}, {"z", KindNumber}},
                {{T("A"), N(1.5), N(2)}, {T("B"), M, M}, {T("C"), N(2.25), M}});
    EXPECT_EQ(r.records, 3);
}

TEST(CsvImport, QuotedItemsKeepDelimitersQuotesAndLineBreaks) {
    DataTable t;
    importCSVText("\"nome\";\"obs\"\n\"a;b\";\"diz \"\"sim\"\"\"\n\"x\";\"duas\nlinhas\"\n", t);
    expectTable(t, {{"nome", KindText}, {"obs", KindText}},
                {{T("a;b"), T("diz \"sim\"")}, {T("x"), T("duas\nlinhas")}});
}

TEST(CsvImport, ByteOrderMarkAndEmptyNames) {
    DataTable t;
    importCSVText("\xEF\xBB\xBFid;;w\n1;a;2\n", t);
    expectTable(t, {{"id", KindNumber}, {"Campo2", KindText}, {"w", KindNumber}}, {{N(1), T("a"), N(2)}});
}

// A quote that opens an item and is never closed holds the rest of its line only: the lines after
// it are records as any others, and the result tells the line where the quote opened. Read whole
// or in small pieces at the same time, the table is the same.
TEST(CsvImport, UnclosedQuoteHoldsTheRestOfItsLine) {
    struct Case {
        const char* text;
        std::vector<ExpectedField> fields;
        std::vector<std::vector<Value>> rows;
        std::int64_t line;
    };
    const std::vector<Case> cases = {
        {"a;b\n\"1;2\n3;4\n", {{"a", KindText}, {"b", KindText}}, {{T("1;2"), M}, {T("3"), T("4")}}, 2},
        // A quoted item over two lines closes; the one after it does not.
        {"a;b\n\"x\ny\";\"z\n1;2\n", {{"a", KindText}, {"b", KindText}}, {{T("x\ny"), T("z")}, {T("1"), T("2")}}, 3},
        {"\"a;b\nc;d\n1;2\n", {{"a;b", KindText}}, {{T("c")}, {T("1")}}, 1},
        // Doubled quotes in the rest of the line stand for one.
        {"n\n\"diz \"\"oi\"\"\r\nfim\r\n", {{"n", KindText}}, {{T("diz \"oi\"")}, {T("fim")}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5)}) {
            DataTable t;
            const ImportResult r = importCSVText(c.text, t, {}, CsvSplit{piece, piece == 0 ? 0u : 3u});
            expectTable(t, c.fields, c.rows);
            EXPECT_EQ(r.unclosedQuotes, 1);
            EXPECT_EQ(r.unclosedQuoteLine, c.line);
            EXPECT_TRUE(importNotes(r).contains(QStringLiteral("aspas abertas na linha %1 não foram fechadas").arg(c.line)))
                << importNotes(r).toStdString();
        }
    }
    DataTable t;
    EXPECT_EQ(importCSVText("a;b\n\"1;2\"\n", t).unclosedQuotes, 0);
    EXPECT_TRUE(importNotes(importCSVText("a;b\n\"1;2\"\n", t)).isEmpty());
}

// Excel's "Unicode text" (UTF-16LE with a byte-order mark, tabs), the same big-endian, and R's
// write.csv with fileEncoding "UTF-16LE" (no byte-order mark): made by make_utf16_csv.R.
TEST(CsvImport, Utf16TextIsRead) {
    for (const char* file : {"utf16le_r.csv", "utf16le_bom.txt", "utf16be_bom.txt"}) {
        SCOPED_TRACE(file);
        QFile f(fixturePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        DataTable fromFile, fromBytes;
        const ImportResult r = importCSV(fixturePath(file), fromFile);
        importCSVText(bytes, fromBytes);
        for (const DataTable* t : {&fromFile, &fromBytes})
            expectTable(*t, {{"nome", KindText}, {"dose", KindNumber}, {"obs", KindText}},
                        {{T("Ação"), N(1.5), T("ok")},
                         {T("Pêra"), N(2), T("")},
                         {T("Maçã"), M, T("sem dose")},
                         {T("Ônibus"), N(0.25), T("vírgula, aqui")},
                         {T("Água"), N(10), T("aspas \"duplas\"")},
                         {T("Ímã"), N(-3.5), T("ok")},
                         {T("Zé"), N(7), T("fim")}});
        EXPECT_FALSE(r.windows1252);
    }
}

// Texts cut into pieces parsed at the same time give the table the whole text gives: pieces that
// start inside a quoted item, CR LF cut in two, blank lines and long lines across many pieces.
TEST(CsvImport, PiecesGiveTheSameTableAsTheWholeText) {
    std::mt19937 random(29);
    // "\xa0" alone is no UTF-8: texts holding it are Windows-1252.
    const char* parts[] = {"a", "12", "3,5", ";", "\"", "\"\"", "\n", "\r\n", "\r", " ", "ç", "x y", "-1e3", "\t", "\xa0"};
    const auto dump = [](const QByteArray& text, const CsvSplit& split) {
        DataTable t;
        QString out;
        try {
            const ImportResult r = importCSVText(text, t, {}, split);
            out = QStringLiteral("%1 %2 %3 %4\n").arg(r.records).arg(r.unclosedQuotes).arg(r.unclosedQuoteLine).arg(r.windows1252);
        } catch (const CommandError& e) {
            return QString::fromUtf8(e.what());
        }
        for (int f = 0; f < t.fieldCount(); ++f) out += t.field(f).name + u'/' + QString::number(t.field(f).kind) + u'|';
        for (int r = 0; r < t.recordCount(); ++r)
            for (int f = 0; f < t.fieldCount(); ++f) out += describe(t.valueAt(r, f)) + u'|';
        return out;
    };
    for (int k = 0; k < 300; ++k) {
        QByteArray text = "id;v;w\n";
        const int n = 5 + static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i) text += parts[random() % std::size(parts)];
        const QString whole = dump(text, {});
        for (std::size_t piece = 1; piece <= 6; ++piece)
            ASSERT_EQ(dump(text, CsvSplit{piece, 1 + static_cast<unsigned>(piece % 3)}), whole)
                << text.toHex().toStdString() << " in pieces of " << piece;
    }
}

TEST(CsvImport, NothingToImportLeavesTheTableAlone) {
    DataTable t;
    t.addFieldDef("old", KindNumber);
    t.createTable();
    for (const char* text : {"", "\xEF\xBB\xBF", "  \n\n", "a;b\n", "a;b\n;;\n\n"}) {
        EXPECT_THROW(importCSVText(text, t), ImportEmptyError) << text;
        ASSERT_EQ(t.fieldCount(), 1);
        EXPECT_EQ(t.field(0).name, QString("old"));
    }
}

// Names that differ only in case are one name: text and worksheet imports refuse them with the
// table's message and leave the table as it was.
TEST(CsvImport, DuplicateNamesFailWithTheTablesMessage) {
    Sheet sheet;
    sheet.rows.push_back({0, {SheetCell::ofText("a"), SheetCell::ofText("A")}});
    sheet.rows.push_back({1, {SheetCell::ofNumber(1), SheetCell::ofNumber(2)}});
    const std::function<void(DataTable&)> imports[] = {[](DataTable& t) { importCSVText("a;A\n1;2\n", t); },
                                                       [&](DataTable& t) { importSpreadsheet(sheet, t); }};
    for (const auto& import : imports) {
        DataTable t;
        t.addFieldDef("old", KindNumber);
        t.createTable();
        try {
            import(t);
            ADD_FAILURE() << "imported";
        } catch (const CommandError& e) {
            EXPECT_STREQ(e.what(), "O nome de campo \"A\" aparece mais de uma vez.");
        }
        ASSERT_EQ(t.fieldCount(), 1);
        EXPECT_EQ(t.field(0).name, QString("old"));
    }
}

// Texts are cut to the 100 bytes of a text field (in UTF-8, never inside a character), and the
// import counts how many it cut.
TEST(CsvImport, LongTextsAreCutToTheFieldSizeAndCounted) {
    struct Case {
        QByteArray item;
        QString kept;
        int cut;
    };
    const Case cases[] = {
        {QByteArray(100, 'a'), QString(100, u'a'), 0},
        {QByteArray(101, 'a'), QString(100, u'a'), 1},
        {"  " + QByteArray(100, 'a') + "  ", QString(100, u'a'), 0},
        {QByteArray(99, 'a') + "ção", QString(99, u'a'), 1},
        {QByteArray(98, 'a') + "ç", QString(98, u'a') + u'ç', 0},
        {"\"" + QByteArray(60, 'b') + ";" + QByteArray(60, 'b') + "\"", QString(60, u'b') + u';' + QString(39, u'b'), 1},
        // Windows-1252: 60 bytes of ç are 120 bytes in UTF-8.
        {QByteArray(60, '\xe7'), QString(50, u'ç'), 1},
        {QByteArray(50, '\xe7'), QString(50, u'ç'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        DataTable t;
        const ImportResult r = importCSVText("t;n\n" + c.item + ";1\nx;2\n" + c.item + ";3\n", t);
        EXPECT_EQ(t.field(0).size, 100);
        EXPECT_EQ(t.textAt(0, 0), c.kept);
        EXPECT_EQ(t.textAt(2, 0), c.kept);
        EXPECT_EQ(r.cutTexts, 2 * c.cut);
    }
}

} // namespace

namespace {

// What spreadsheet programs in Brazil write by default: Windows-1252, not UTF-8.
TEST(CsvImport, TextThatIsNotUtf8IsReadAsWindows1252) {
    DataTable t;
    const ImportResult r = importCSVText("nome;pre\xe7o\n\xc7 a\xe7\xe3o;\x80 \x93x\x94\n", t);
    expectTable(t, {{"nome", KindText}, {"preço", KindText}}, {{T("Ç ação"), T("€ “x”")}});
    EXPECT_TRUE(r.windows1252);
    // The same text in UTF-8 is read as UTF-8.
    EXPECT_FALSE(importCSVText("nome\nÇ ação\n", t).windows1252);
    EXPECT_EQ(t.textAt(0, 0), QString("Ç ação"));
}

TEST(CsvImport, Utf8Validation) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    for (const Case& c : {Case{"a\xc3\xa7\xe2\x82\xac\xf0\x9f\x98\x80", true}, Case{"\xc0\xaf", false},
                          Case{"\xe0\x80\xaf", false}, Case{"\xed\xa0\x80", false}, Case{"\xf4\x90\x80\x80", false},
                          Case{"\xe2\x82", false}, Case{"\x80", false}, Case{"\xc3\xa7\xc3", false}, Case{"", true}})
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << QByteArray(c.bytes).toHex().toStdString();
}

// NaN and infinities, spelled or beyond the range of a double, become missing values and are
// counted; in a text field they stay texts.
TEST(CsvImport, NonFiniteNumbersAreMissingAndCounted) {
    DataTable t;
    const ImportResult r = importCSVText("x;obs\n1;NaN\nNaN;a\n-inf;b\nInfinity;c\n1e999;d\n-1,5E-400;e\nabc;f\n", t);
    expectTable(t, {{"x", KindNumber}, {"obs", KindText}},
                {{N(1), T("NaN")}, {M, T("a")}, {M, T("b")}, {M, T("c")}, {M, T("d")}, {N(-0.0), T("e")}, {M, T("f")}});
    EXPECT_EQ(r.nonFinite, 4);
}

// Records, quotes and line ends that straddle the chunks the file is read in.
TEST(CsvImport, LargeFileReadInChunks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grande.csv");
    QByteArray text = "\"id\";valor\r\n";
    const int rows = 40000;
    for (int i = 0; i < rows; ++i)
        text += "\"t\"\"" + QByteArray::number(i) + "\"\"\n;\";" + QByteArray::number(i) + ",5\r\n";
    ASSERT_GT(text.size(), 3 << 18);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    DataTable t;
    importCSV(path, t);
    ASSERT_EQ(t.recordCount(), rows);
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(t.textAt(i, 0), QStringLiteral("t\"%1\"\n;").arg(i)) << i;
        ASSERT_EQ(t.numberAt(i, 1), i + 0.5) << i;
    }
}

// A text in a numeric column (after the row that decided the kind) is a missing value, and items
// beyond the header's columns are left out: the import counts both. Blank items count for
// nothing; the counts do not depend on how the text is cut into pieces.
TEST(CsvImport, TextsInNumericColumnsAndItemsBeyondTheHeaderAreCounted) {
    const QByteArray text = "id;v\na;1\nb;abc\nc;1.5.5\nd;2;extra;more\ne;;\nf;3; \ng;\"x;y\";\"z\"\"\"\nh; \xc3\xa7\n"
                            "i;NaN\n;;w\n";
    for (const std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        DataTable t;
        const ImportResult r = importCSVText(text, t, {}, {piece, 2});
        expectTable(t, {{"id", KindText}, {"v", KindNumber}},
                    {{T("a"), N(1)}, {T("b"), M}, {T("c"), M}, {T("d"), N(2)}, {T("e"), M}, {T("f"), N(3)},
                     {T("g"), M}, {T("h"), M}, {T("i"), M}, {T(""), M}});
        EXPECT_EQ(r.textsInNumbers, 4);   // abc, 1.5.5, "x;y", ç
        EXPECT_EQ(r.droppedValues, 4);    // extra, more, z", w
        EXPECT_EQ(r.nonFinite, 1);
    }
    // In Windows-1252 alike.
    DataTable t;
    const ImportResult r = importCSVText("id;v\na;1\nb;\xe7\xe3o;\xe7\n", t);
    expectTable(t, {{"id", KindText}, {"v", KindNumber}}, {{T("a"), N(1)}, {T("b"), M}});
    EXPECT_EQ(r.textsInNumbers, 1);
    EXPECT_EQ(r.droppedValues, 1);
}

TEST(ImportMessages, TextsInNumbersAndDroppedValuesSentences) {
    ImportResult r;
    r.textsInNumbers = 1;
    r.droppedValues = 1;
    EXPECT_EQ(importNotes(r), QString("\n1 valor fora das colunas do cabeçalho foi ignorado."
                                      "\n1 texto numa coluna numérica não é um número e foi lido como valor ausente."));
    r.textsInNumbers = 2;
    r.droppedValues = 3;
    EXPECT_EQ(importNotes(r), QString("\n3 valores fora das colunas do cabeçalho foram ignorados."
                                      "\n2 textos em colunas numéricas não são números e foram lidos como valores ausentes."));
}

TEST(ImportMessages, CutTextsSentence) {
    ImportResult r;
    EXPECT_EQ(importNotes(r), QString());
    r.cutTexts = 3;
    EXPECT_EQ(importNotes(r), QString("\n3 texto(s) com mais de 100 bytes cortado(s) nesse tamanho, o de um campo de texto."));
}

TEST(ImportMessages, NonFiniteCountSentence) {
    EXPECT_EQ(nonFiniteMessage(0), QString());
    EXPECT_EQ(nonFiniteMessage(1), QString("1 valor não finito (NaN ou infinito) foi lido como valor ausente."));
    EXPECT_EQ(nonFiniteMessage(12), QString("12 valores não finitos (NaN ou infinito) foram lidos como valores ausentes."));
}

} // namespace
