// The RTF reader: text in code pages and Unicode escapes, skipped destinations, formatting as QTextDocument reads
// it back, damaged input, and the instruction file the program ships.

#include "platform/RtfReader.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString plainText(const QTextDocument& document)
{
    // Raw text keeps U+2028 from \line and U+00A0 from \~ as they are, so the expected strings can
    // hold them, while each paragraph separator becomes '\n'.
    return document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Reads the RTF the way the program shows it, through HTML loaded into a QTextDocument, so the
// rows test the text a reader sees rather than the HTML string.
QString textOf(const QByteArray& rtf)
{
    QTextDocument document;
    document.setHtml(RtfReader::toHtml(rtf));
    return plainText(document);
}

// The format of the first character of `word`, whose first occurrence must be in the document.
QTextCharFormat formatAt(const QTextDocument& document, const QString& word, Qt::Alignment* alignment = nullptr)
{
    // A null cursor means the word is absent, and the default QTextCharFormat returned then is
    // invalid, which formats() reports together with the document's text.
    const QTextCursor found = document.find(word);
    if (found.isNull())
        return {};
    QTextCursor cursor(found);
    // A cursor's charFormat() is the format of the character before its position, so one past
    // selectionStart gives the word's first character rather than the one before the word.
    cursor.setPosition(found.selectionStart() + 1);
    if (alignment)
        *alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    return cursor.charFormat();
}

QByteArray readShippedInstruction()
{
    // If the file cannot be opened, the result is an empty array, which shippedInstruction()
    // rejects before reading anything.
    QFile file(QStringLiteral(KOLTRA_SOURCE_DIR "/resources/Instruct.rtf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void formats_data();
    void formats();
    void damagedInput_data();
    void damagedInput();
    void everyTruncationEnds();
    void shippedInstruction();
    void manyShortParagraphs();
};

void TestRtfReader::text_data()
{
    // Each row pairs raw RTF bytes with the plain text expected after the HTML round trip.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1251 by the document's code page")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2!})") << QStringLiteral("Привет!");
    QTest::newRow("1251 when nothing names a code page") << QByteArray(R"({\rtf1 \'e0\'e1})") << QStringLiteral("аб");
    QTest::newRow("1251 alphabet ends, Ё, ё and signs")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'c0\'df\'e0\'ff \'a8\'b8 \'b9\'97\'ab\'bb})")
        << QStringLiteral("АЯая Ёё №—«»");
    QTest::newRow("unescaped bytes are in the code page too")
        << QByteArray("{\\rtf1 \xe0\xe1}") << QStringLiteral("аб");
    // The byte \'e9 reads as é under code page 1252. Inside {\f1 …}, charset 204 reads the same
    // byte as й. Once the group closes, font 0 and 1252 apply again.
    QTest::newRow("font charsets switch the code page")
        << QByteArray(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fcharset0 Times;}{\f1\fcharset204 Arial;}})"
                      R"(\'e9 {\f1\'e9}\'e9})")
        << QStringLiteral("é йé");
    // \deff1 makes font 1, charset 161, the default, so the first \'e1 is α. After \f0, charset
    // 238 reads the same byte as á.
    QTest::newRow("font table without inner groups")
        << QByteArray(R"({\rtf1\deff1{\fonttbl\f0\fcharset238 A;\f1\fcharset161 B;}\'e1\f0\'e1})")
        << QStringLiteral("αá");
    // Under charset 128, each \'82\'xx pair is one character, so the two escaped bytes must be
    // joined before decoding.
    QTest::newRow("bytes of a multi-byte character decoded together")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\'82\'a0\'82\'a2})") << QStringLiteral("あい");
    QTest::newRow("\\u with its fallback dropped")
        << QByteArray(R"({\rtf1 \u1055?\u1088?a})") << QStringLiteral("Пр") + QLatin1Char('a');
    QTest::newRow("\\uc2 drops two, hex bytes counted singly")
        << QByteArray(R"({\rtf1\uc2 \u1055\'cf\'cf x})") << QStringLiteral("П x");
    QTest::newRow("\\uc0 drops nothing") << QByteArray(R"({\rtf1\uc0\u1055 a})") << QStringLiteral("Пa");
    QTest::newRow("\\uc ends with its group")
        << QByteArray(R"({\rtf1{\uc2\u1055??}\u1088?a})") << QStringLiteral("Пр") + QLatin1Char('a');
    QTest::newRow("negative \\u") << QByteArray(R"({\rtf1 \u-21504?})") << QStringLiteral("가");
    // -10179 + 65536 = 0xD83D, a high surrogate, and -8704 + 65536 = 0xDE00, a low one. Together
    // they make one code point. The next row shows a high surrogate with no partner becoming
    // U+FFFD.
    QTest::newRow("surrogate pair") << QByteArray(R"({\rtf1 \u-10179?\u-8704?})") << QStringLiteral("😀");
    QTest::newRow("lone surrogate") << QByteArray(R"({\rtf1 a\u-10179?b})") << QStringLiteral("a\uFFFDb");
    // \~ is U+00A0, \- is an optional hyphen that leaves no text, and \_ is U+2011.
    QTest::newRow("control symbols") << QByteArray(R"({\rtf1 a\\b\{c\}d\~e\-f\_g})")
                                     << QStringLiteral("a\\b{c}d\u00A0ef\u2011g");
    QTest::newRow("named characters") << QByteArray(R"({\rtf1\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})")
                                      << QStringLiteral("—–•‘’“”");
    // The raw "\r\n" adds nothing, which joins d and e. A backslash followed by a newline acts as
    // \par.
    QTest::newRow("paragraphs, line breaks and tabs")
        << QByteArray("{\\rtf1 a\\par b\\line c\\tab d\r\ne\\\nf}") << QStringLiteral("a\nb\u2028c\tde\nf");
    QTest::newRow("empty paragraphs") << QByteArray(R"({\rtf1 a\par\par\fs40\par b})") << QStringLiteral("a\n\n\nb");
    QTest::newRow("spaces are kept") << QByteArray(R"({\rtf1 a   b})") << QStringLiteral("a   b");
    // The reader must escape HTML, or <b> would turn bold and &amp; would collapse to &.
    QTest::newRow("markup characters are text")
        << QByteArray(R"({\rtf1 <b>x</b> &amp; "q" 'a'})") << QStringLiteral("<b>x</b> &amp; \"q\" 'a'");
    QTest::newRow("skipped destinations")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}})"
                      R"({\info{\title T}}{\*\generator G;}{\*\unknown hidden {nested}}{\pict\pngblip 89504e})"
                      R"({\header H}{\footerl F}{\listtable L}{\*\themedata 00}Body})")
        << QStringLiteral("Body");
    // \bin3 takes the three bytes "}{}" as data, so the next brace is the one that closes the pict
    // group.
    QTest::newRow("\\bin bytes are not read as braces")
        << QByteArray("{\\rtf1 a{\\pict\\bin3 }{}}b}") << QStringLiteral("ab");
    // Unknown words vanish together with their numeric parameters, negative ones too, and with the
    // space that ends them.
    QTest::newRow("unknown control words") << QByteArray(R"({\rtf1\foo12 a\bar b\zz-3 c})") << QStringLiteral("abc");
    QTest::newRow("hidden text") << QByteArray(R"({\rtf1 a{\v hidden}b})") << QStringLiteral("ab");
    QTest::newRow("nothing after the document") << QByteArray(R"({\rtf1 a}b)") << QStringLiteral("a");
}

void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(textOf(rtf), expected);
}

void TestRtfReader::formats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    // Rows without \fs expect 12 points.
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("alignment");

    const int left = Qt::AlignLeft;
    QTest::newRow("bold in a group") << QByteArray(R"({\rtf1 a {\b word} c})") << true << false << false << 12.0
                                     << left;
    QTest::newRow("group end restores") << QByteArray(R"({\rtf1{\b\i\ul\fs40 x}word})") << false << false << false
                                        << 12.0 << left;
    QTest::newRow("\\b0 \\i0 \\ul0") << QByteArray(R"({\rtf1\b\i\ul x\b0\i0\ul0 word})") << false << false << false
                                     << 12.0 << left;
    QTest::newRow("\\ulnone") << QByteArray(R"({\rtf1\ul x\ulnone word})") << false << false << false << 12.0 << left;
    QTest::newRow("italic and underline")
        << QByteArray(R"({\rtf1\i\ul word})") << false << true << true << 12.0 << left;
    // \fs counts half points: 21 / 2 = 10.5.
    QTest::newRow("size in half points") << QByteArray(R"({\rtf1\fs21 word})") << false << false << false << 10.5
                                         << left;
    QTest::newRow("\\plain") << QByteArray(R"({\rtf1\b\i\ul\fs40 x\plain word})") << false << false << false << 12.0
                             << left;
    QTest::newRow("centred") << QByteArray(R"({\rtf1\qc word\par})") << false << false << false << 12.0
                             << int(Qt::AlignHCenter);
    QTest::newRow("right") << QByteArray(R"({\rtf1\qr word\par})") << false << false << false << 12.0
                           << int(Qt::AlignRight);
    QTest::newRow("justified, last paragraph without \\par")
        << QByteArray(R"({\rtf1 a\par\qj word})") << false << false << false << 12.0 << int(Qt::AlignJustify);
    QTest::newRow("\\pard resets the alignment")
        << QByteArray(R"({\rtf1\qc a\par\pard word\par})") << false << false << false << 12.0 << left;
    QTest::newRow("formatting ignores a fallback")
        << QByteArray(R"({\rtf1\uc1\u1055\b word})") << false << false << false << 12.0 << left;
}

void TestRtfReader::formats()
{
    QFETCH(QByteArray, rtf);
    QTextDocument document;
    document.setHtml(RtfReader::toHtml(rtf));
    Qt::Alignment alignment;
    const QTextCharFormat format = formatAt(document, QStringLiteral("word"), &alignment);
    // On failure the message shows the document's text, so a lost "word" is visible.
    QVERIFY2(format.isValid(), qPrintable(plainText(document)));
    // Comparing with >= accepts any weight at or above bold.
    QTEST(format.fontWeight() >= QFont::Bold, "bold");
    QTEST(format.fontItalic(), "italic");
    QTEST(format.fontUnderline(), "underline");
    QTEST(format.fontPointSize(), "points");
    QTEST(int(alignment), "alignment");
}

void TestRtfReader::damagedInput_data()
{
    // Every row puts "text" before the damage. Huge numbers exercise overflow, and the 100000-byte
    // rows exercise length and nesting depth.
    QTest::addColumn<QByteArray>("rtf");

    QTest::newRow("unclosed group") << QByteArray(R"({\rtf1{\b text)");
    QTest::newRow("stray closing braces") << QByteArray(R"(}}}{\rtf1 text}})");
    QTest::newRow("\\' at the end") << QByteArray(R"({\rtf1 text\')");
    QTest::newRow("\\' with one digit") << QByteArray(R"({\rtf1 text\'e)");
    QTest::newRow("\\' without digits") << QByteArray(R"({\rtf1 text\'zz})");
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 text\\");
    QTest::newRow("huge font size") << QByteArray(R"({\rtf1 text\fs99999999999999999999 more})");
    QTest::newRow("huge negative numbers") << QByteArray(R"({\rtf1 text\li-99999999999\fi-99999999999\par})");
    QTest::newRow("huge \\bin") << QByteArray(R"({\rtf1 text{\pict\bin99999999999 abc})");
    QTest::newRow("negative \\bin") << QByteArray(R"({\rtf1 text\bin-5 })");
    QTest::newRow("huge \\uc") << QByteArray(R"({\rtf1 text\uc99999999999\u1055 )");
    QTest::newRow("huge \\u") << QByteArray(R"({\rtf1 text\u99999999999?})");
    QTest::newRow("\\u at the end") << QByteArray(R"({\rtf1 text\u)");
    QTest::newRow("huge font numbers") << QByteArray(R"({\rtf1{\fonttbl{\f99999999999\fcharset99999999999 A;}})"
                                                     R"(\f99999999999 text\'e0})");
    QTest::newRow("unknown code page") << QByteArray(R"({\rtf1\ansicpg99999 text\'e0})");
    QTest::newRow("overlong control word") << "{\\rtf1 text\\" + QByteArray(100000, 'a') + "}";
    QTest::newRow("deep nesting") << "{\\rtf1 text" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    QTest::newRow("only opening braces") << "{\\rtf1 text" + QByteArray(100000, '{');
    QTest::newRow("NUL bytes") << QByteArray("{\\rtf1 te") + '\0' + "xt}";
}

// Whatever is damaged, the text read before the damage is kept.
void TestRtfReader::damagedInput()
{
    QFETCH(QByteArray, rtf);
    // Only the prefix is checked; what follows the damage is left open.
    QVERIFY(textOf(rtf).startsWith(QStringLiteral("text")));
}

// Every prefix of a document that uses every feature, as a file cut short anywhere would be.
void TestRtfReader::everyTruncationEnds()
{
    const QByteArray rtf =
        QByteArray(R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset128 M;}})"
                   R"({\colortbl;\red1;}{\*\gen x}\uc2\pard\qc\fs28{\b\'c8\'ed} \u-10179\'3f\'3f)"
                   R"(\u-8704??{\f1\'82\'a0}\par{\pict\bin3 {}}}\line\tab\~\-\_\emdash\\\{\}})");
    // Size 0 feeds an empty array. The results are discarded, so each prefix only has to return.
    for (int size = 0; size <= rtf.size(); ++size)
        RtfReader::toHtml(rtf.left(size));
    // The full document must still read correctly: the \f1 pair gives one character and \par gives
    // the single '\n'.
    QCOMPARE(textOf(rtf), QStringLiteral("Ин 😀あ\n\u2028\t\u00A0\u2011—\\{}"));
}

void TestRtfReader::shippedInstruction()
{
    const QByteArray rtf = readShippedInstruction();
    QVERIFY(!rtf.isEmpty());
    // Any byte at or above 0x80 fails here, so every non-ASCII character must come from escapes.
    for (const char c : rtf)
        QVERIFY2(uchar(c) < 0x80, "the file is 7-bit ASCII, its Cyrillic in \\'hh escapes");
    QTextDocument document;
    document.setHtml(RtfReader::toHtml(rtf));
    const QString text = plainText(document);
    // Each phrase that is missing is named in the failure message.
    for (const char* expected : {"Способности", "Моральные качества", "Выше", "Одинаковы", "Ниже", "Назад <Esc>",
                                 "Пара 12 из 56", "Начать тестирование"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(text.startsWith(QStringLiteral("Инструкция\n")));

    Qt::Alignment alignment;
    const QTextCharFormat heading = formatAt(document, QStringLiteral("Инструкция"), &alignment);
    QVERIFY(heading.fontWeight() >= QFont::Bold);
    // The heading's horizontal alignment must be exactly centred.
    QVERIFY(alignment == Qt::AlignHCenter);
    const QTextCharFormat body = formatAt(document, QStringLiteral("Сейчас"));
    QVERIFY(body.fontWeight() < QFont::Bold);
    // The heading is only required to be larger than the body, not a given size.
    QVERIFY(heading.fontPointSize() > body.fontPointSize());
    QVERIFY(formatAt(document, QStringLiteral("Одинаковы")).fontWeight() >= QFont::Bold);
}

// A document of many short paragraphs: the HTML grows with the document, not with a style per paragraph, and the
// text document takes it whole.
void TestRtfReader::manyShortParagraphs()
{
    // Font and size are set once, before any paragraph.
    QByteArray rtf = R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Arial;}}\f0\fs24 )";
    // Every hundredth paragraph, 200 in all, is reset with \pard, centred and bold. The other
    // 19800 are a single plain escaped byte.
    for (int k = 0; k < 20000; ++k)
        rtf += k % 100 == 0 ? QByteArray(R"(\pard\qc\b \'c0\b0\par )") : QByteArray(R"(\'e0\par )");
    rtf += '}';
    const QString html = RtfReader::toHtml(rtf);
    // A plain paragraph is 9 RTF bytes, so the bound leaves about 72 characters of HTML per
    // paragraph.
    QVERIFY2(html.size() < 8 * rtf.size(), qPrintable(QString::number(html.size())));
    QTextDocument document;
    document.setHtml(html);
    // One block per \par: the final \par before '}' adds no empty block.
    QCOMPARE(document.blockCount(), 20000);
    QCOMPARE(document.begin().text(), QStringLiteral("А"));
    QCOMPARE(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The bold is checked on the first fragment of the first block, which is the k = 0 paragraph.
    QCOMPARE(document.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    // The k = 1 paragraph is plain and must not inherit the centred bold of the one before it.
    QCOMPARE(document.begin().next().text(), QStringLiteral("а"));
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
