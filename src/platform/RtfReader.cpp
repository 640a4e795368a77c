#include "platform/RtfReader.h"

#include "platform/Cp1251.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cctype>
#include <vector>

namespace {

// Deeper groups only come from damaged input: their content is left out instead of growing the stack.
constexpr std::size_t MaxDepth = 200;
// Parameters are clamped while they are read, so no number in the input can overflow.
constexpr qint64 MaxParam = 1000000000;
constexpr int MaxWordLength = 32;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 3276;
constexpr int MaxTwips = 31680;
constexpr int MaxFallback = 16;
// What Russian documents without a code page of their own were written in.
constexpr int DefaultCodePage = 1251;
constexpr int TwipsPerPixel = 15;

enum class Destination
{
    Text,
    FontTable, // only the fonts' numbers and character sets are read
    Skipped
};

struct CharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    int halfPoints = DefaultHalfPoints;

    bool operator==(const CharFormat& other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline && hidden == other.hidden &&
               halfPoints == other.halfPoints;
    }
    bool operator!=(const CharFormat& other) const { return !(*this == other); }
};

// Indents and spacing in twips.
struct ParaFormat
{
    const char* align = "left";
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// What a group keeps and restores at its closing brace.
struct State
{
    CharFormat chars;
    ParaFormat para;
    int font = -1; // the document's default font
    int fallbackLength = 1;
    Destination destination = Destination::Text;
};

struct Run
{
    CharFormat format;
    QString text;
};

const QSet<QByteArray> SkippedDestinations{
    "colortbl",          "stylesheet", "info",       "pict",     "object",    "header",    "headerl",
    "headerr",           "headerf",    "footer",     "footerl",  "footerr",   "footerf",   "listtable",
    "listoverridetable", "rsidtbl",    "generator",  "xmlnstbl", "themedata", "datastore", "latentstyles",
    "fldinst",           "footnote",   "annotation", "filetbl",  "revtbl"};

const QHash<QByteArray, char16_t> CharacterWords{
    {"tab", u'\t'},        {"cell", u'\t'},     {"line", QChar::LineSeparator},
    {"emdash", 0x2014},    {"endash", 0x2013},  {"bullet", 0x2022},
    {"lquote", 0x2018},    {"rquote", 0x2019},  {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}};

const QHash<char, char16_t> CharacterSymbols{
    {'\\', u'\\'}, {'{', u'{'}, {'}', u'}'}, {'~', QChar::Nbsp}, {'_', 0x2011}};

const QSet<QByteArray> ParagraphEnds{"par", "sect", "page", "row"};

const QHash<QByteArray, bool CharFormat::*> Toggles{
    {"b", &CharFormat::bold},           {"i", &CharFormat::italic},         {"ul", &CharFormat::underline},
    {"uld", &CharFormat::underline},    {"uldb", &CharFormat::underline},   {"ulw", &CharFormat::underline},
    {"uldash", &CharFormat::underline}, {"ulwave", &CharFormat::underline}, {"v", &CharFormat::hidden}};

const QHash<QByteArray, int ParaFormat::*> ParagraphTwips{{"li", &ParaFormat::leftIndent},
                                                          {"ri", &ParaFormat::rightIndent},
                                                          {"fi", &ParaFormat::firstIndent},
                                                          {"sb", &ParaFormat::spaceBefore},
                                                          {"sa", &ParaFormat::spaceAfter}};

const QHash<QByteArray, const char*> Alignments{{"ql", "left"}, {"qc", "center"}, {"qr", "right"}, {"qj", "justify"}};

// Windows code pages of the font character sets; a set not listed follows the document's code page.
const QHash<int, int> CharsetCodePages{{0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                       {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
                                       {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};

QString decode(const QByteArray& bytes, int codePage)
{
    // The instruction's own code page is decoded with our table: Qt without ICU has no converter for it.
    if (codePage == 1251)
        return Cp1251::decode(bytes);
    const QByteArray number = QByteArray::number(codePage);
    for (const QByteArray& name :
         {"windows-" + number, "cp" + number, codePage == 10000 ? "macintosh" : "IBM" + number}) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return std::isdigit(uchar(c));
}

// Escaped for HTML; a surrogate without its partner, which a damaged \u leaves, becomes the replacement character.
QString escaped(const QString& text)
{
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            whole += c;
            whole += text.at(++i);
        } else {
            whole += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return whole.toHtmlEscaped().replace(QChar(QChar::LineSeparator), QStringLiteral("<br />"));
}

QString spanStyle(const CharFormat& format)
{
    QString style = QStringLiteral("font-size:%1pt").arg(format.halfPoints / 2.0);
    if (format.bold)
        style += QStringLiteral("; font-weight:700");
    if (format.italic)
        style += QStringLiteral("; font-style:italic");
    if (format.underline)
        style += QStringLiteral("; text-decoration:underline");
    return style;
}

class Reader
{
public:
    explicit Reader(const QByteArray& rtf) : m_in(rtf) {}

    QString read()
    {
        while (m_pos < m_in.size() && !m_finished) {
            const char c = m_in.at(m_pos++);
            if (c == '{')
                openGroup();
            else if (c == '}')
                closeGroup();
            else if (c == '\\')
                escape();
            else
                character(uchar(c));
        }
        flushBytes();
        if (!m_runs.empty())
            endParagraph();
        // Every look once, in a style sheet, and the paragraphs and runs by class: the HTML stays proportional to the
        // document however many short paragraphs it has, and the text document parses each look once.
        QString css;
        for (auto it = m_classes.cbegin(); it != m_classes.cend(); ++it)
            css += QStringLiteral(".%1 { %2 }\n").arg(it.value(), it.key());
        return QStringLiteral("<html><head><style>\n") + css + QStringLiteral("</style></head><body>") + m_html +
               QStringLiteral("</body></html>");
    }

private:
    bool ignoring() const { return m_ignoredDepth > 0 || m_state.destination == Destination::Skipped; }
    bool skipping() const { return ignoring() || m_state.destination == Destination::FontTable; }

    // A fallback character of \uN is dropped whatever it is: a byte, a character, a control word or symbol.
    bool takeFallback()
    {
        if (m_fallback == 0)
            return false;
        --m_fallback;
        return true;
    }

    void openGroup()
    {
        flushBytes();
        m_fallback = 0;
        if (m_ignoredDepth > 0 || m_stack.size() >= MaxDepth) {
            ++m_ignoredDepth;
            return;
        }
        m_stack.push_back(m_state);
    }

    void closeGroup()
    {
        flushBytes();
        m_fallback = 0;
        if (m_ignoredDepth > 0) {
            --m_ignoredDepth;
        } else if (!m_stack.empty()) {                  // a stray closing brace is passed over
            if (m_stack.size() == 1 && !m_runs.empty()) // the last paragraph may have no \par: it keeps its format
                endParagraph();
            m_state = m_stack.back();
            m_stack.pop_back();
            m_finished = m_stack.empty(); // what follows the document's group is not part of it
        }
    }

    void character(uchar c)
    {
        if (c >= 0x80) // an unescaped byte of the code page
            return byte(c);
        flushBytes();
        if (c < 0x20 && c != '\t') // line ends of the file and other control bytes are not text
            return;
        if (!takeFallback())
            appendText(QString(QLatin1Char(char(c))));
    }

    void byte(uchar b)
    {
        if (!takeFallback() && !skipping())
            m_bytes.append(char(b));
    }

    void escape()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        if (isLetter(c))
            return controlWord();
        ++m_pos;
        if (c == '\'')
            return hexByte();
        flushBytes();
        if (takeFallback())
            return;
        if (const auto symbol = CharacterSymbols.constFind(c); symbol != CharacterSymbols.cend())
            appendText(QString(QChar(*symbol)));
        else if (c == '*' && m_ignoredDepth == 0)
            m_state.destination = Destination::Skipped;
        else if ((c == '\n' || c == '\r') && !skipping()) // a backslash before a line end is a \par
            endParagraph();
        // The optional hyphen \- and the symbols of formulas and indexes show nothing.
    }

    void hexByte()
    {
        const QByteArray digits = m_in.mid(m_pos, 2);
        if (digits.size() < 2 || !std::isxdigit(uchar(digits[0])) || !std::isxdigit(uchar(digits[1])))
            return;
        m_pos += 2;
        // Kept with the bytes before it: one character of a multi-byte code page spans several.
        byte(uchar(QByteArray::fromHex(digits).at(0)));
    }

    void controlWord()
    {
        QByteArray word;
        while (m_pos < m_in.size() && isLetter(m_in.at(m_pos))) {
            if (word.size() < MaxWordLength)
                word += m_in.at(m_pos);
            ++m_pos;
        }
        const bool negative = m_pos + 1 < m_in.size() && m_in.at(m_pos) == '-' && isDigit(m_in.at(m_pos + 1));
        if (negative)
            ++m_pos;
        const bool hasParam = m_pos < m_in.size() && isDigit(m_in.at(m_pos));
        qint64 value = 0;
        while (m_pos < m_in.size() && isDigit(m_in.at(m_pos)))
            value = qMin(MaxParam, value * 10 + (m_in.at(m_pos++) - '0'));
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ') // the delimiter belongs to the word
            ++m_pos;
        flushBytes();
        const int param = int(negative ? -value : value);
        if (word == "bin") { // raw bytes, skipped in any destination so that none of them is read as a brace
            m_pos += qBound(qsizetype(0), qsizetype(param), m_in.size() - m_pos);
            return;
        }
        if (takeFallback() || ignoring())
            return;
        if (m_state.destination == Destination::FontTable)
            return fontTableWord(word, param);
        apply(word, hasParam, param);
    }

    void fontTableWord(const QByteArray& word, int param)
    {
        if (word == "f")
            m_tableFont = param;
        else if (word == "fcharset")
            m_fontCharsets.insert(m_tableFont, param);
    }

    void apply(const QByteArray& word, bool hasParam, int param)
    {
        if (SkippedDestinations.contains(word))
            m_state.destination = Destination::Skipped;
        else if (word == "fonttbl")
            m_state.destination = Destination::FontTable;
        else if (const auto symbol = CharacterWords.constFind(word); symbol != CharacterWords.cend())
            appendText(QString(QChar(*symbol)));
        else if (ParagraphEnds.contains(word))
            endParagraph();
        else if (const auto toggle = Toggles.constFind(word); toggle != Toggles.cend())
            m_state.chars.*(*toggle) = !hasParam || param != 0;
        else if (word == "ulnone")
            m_state.chars.underline = false;
        else if (word == "fs")
            m_state.chars.halfPoints = param > 0 ? qMin(param, MaxHalfPoints) : DefaultHalfPoints;
        else if (const auto align = Alignments.constFind(word); align != Alignments.cend())
            m_state.para.align = *align;
        else if (const auto twips = ParagraphTwips.constFind(word); twips != ParagraphTwips.cend())
            m_state.para.*(*twips) = qBound(-MaxTwips, param, MaxTwips);
        else if (word == "pard")
            m_state.para = ParaFormat();
        else if (word == "plain")
            plain();
        else if (word == "f")
            m_state.font = param;
        else if (word == "u" && hasParam)
            unicode(param);
        else if (word == "uc")
            m_state.fallbackLength = qBound(0, param, MaxFallback);
        else if (word == "ansicpg" && param > 0)
            m_codePage = param;
        else if (word == "deff")
            m_defaultFont = param;
    }

    void plain()
    {
        m_state.chars = CharFormat();
        m_state.font = -1;
    }

    // A signed 16-bit code unit; a character outside the basic plane comes as two, a surrogate pair.
    void unicode(int param)
    {
        appendText(QString(QChar(char16_t(param & 0xFFFF))));
        m_fallback = m_state.fallbackLength;
    }

    int codePage() const
    {
        const int charset = m_fontCharsets.value(m_state.font >= 0 ? m_state.font : m_defaultFont, -1);
        return CharsetCodePages.value(charset, m_codePage);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString text = decode(m_bytes, codePage());
        m_bytes.clear();
        appendText(text);
    }

    void appendText(const QString& text)
    {
        if (skipping() || m_state.chars.hidden)
            return;
        if (m_runs.empty() || m_runs.back().format != m_state.chars)
            m_runs.push_back({m_state.chars, QString()});
        m_runs.back().text += text;
    }

    void endParagraph()
    {
        const ParaFormat& para = m_state.para;
        QString style = QStringLiteral("margin-top:%1px; margin-bottom:%2px; margin-left:%3px; margin-right:%4px; "
                                       "text-indent:%5px; white-space:pre-wrap")
                            .arg(para.spaceBefore / TwipsPerPixel)
                            .arg(para.spaceAfter / TwipsPerPixel)
                            .arg(para.leftIndent / TwipsPerPixel)
                            .arg(para.rightIndent / TwipsPerPixel)
                            .arg(para.firstIndent / TwipsPerPixel);
        if (m_runs.empty()) // an empty line as high as its font
            style += QStringLiteral("; -qt-paragraph-type:empty; ") + spanStyle(m_state.chars);
        const QString align = qstrcmp(para.align, "left") == 0
                                  ? QString()
                                  : QStringLiteral(" align=\"%1\"").arg(QLatin1String(para.align));
        // A paragraph of one look carries it itself: one element fewer for each such paragraph.
        if (m_runs.size() == 1) {
            m_html += QStringLiteral("<p%1 class=\"%2\">%3")
                          .arg(align, classOf(style + QStringLiteral("; ") + spanStyle(m_runs.front().format)),
                               escaped(m_runs.front().text));
        } else {
            m_html += QStringLiteral("<p%1 class=\"%2\">").arg(align, classOf(style));
            for (const Run& run : m_runs)
                m_html += QStringLiteral("<span class=\"%1\">%2</span>")
                              .arg(classOf(spanStyle(run.format)), escaped(run.text));
        }
        if (m_runs.empty())
            m_html += QStringLiteral("<br />");
        m_html += QStringLiteral("</p>");
        m_runs.clear();
    }

    // The class of a look: "s0", "s1", … in the order the looks first appear.
    QString classOf(const QString& style)
    {
        auto found = m_classes.find(style);
        if (found == m_classes.end())
            found = m_classes.insert(style, QStringLiteral("s%1").arg(m_classes.size()));
        return found.value();
    }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    bool m_finished = false;
    State m_state;
    std::vector<State> m_stack;
    int m_ignoredDepth = 0;
    int m_fallback = 0; // characters after \uN still to drop
    QByteArray m_bytes; // bytes of the current code page not yet decoded
    int m_codePage = DefaultCodePage;
    int m_defaultFont = 0;
    int m_tableFont = 0; // the font the font table is describing
    QHash<int, int> m_fontCharsets;
    std::vector<Run> m_runs; // the paragraph being read
    QString m_html;
    QHash<QString, QString> m_classes; // look → class
};

} // namespace

namespace RtfReader {

QString toHtml(const QByteArray& rtf)
{
    return Reader(rtf).read();
}

} // namespace RtfReader
