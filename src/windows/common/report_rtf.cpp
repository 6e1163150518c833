#include "windows/common/report_rtf.h"

#include <QFont>
#include <QFontInfo>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <vector>

namespace quorel {

namespace {

// ---------------------------------------------------------------- writing

// Text escaped as RTF wants it: the three special characters with a backslash, tabs as \tab,
// line separators as paragraph ends, everything beyond ASCII as \uN? (UTF-16 code units as
// signed 16-bit numbers, '?' for readers that do not know \u).
void appendEscaped(QByteArray& out, const QString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Each separator becomes its own paragraph end, so a line break inside one fragment still
        // splits the RTF paragraph.
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += "\\par\r\n";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            continue;   // no other control character belongs in a report
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<std::int16_t>(c))) + '?';
        }
    }
}

// The character formatting a \plain header sets; documentToRtf compares it with the last header
// written, so a run in the same format adds no header.
struct CharState {
    int font = 0;
    int halfPoints = 0;
    bool bold = false, italic = false, underline = false;
    bool operator==(const CharState&) const = default;
};

// Only horizontal flags count. Center wins over right or justify when several are set; left,
// leading and no flag all give \ql.
QByteArray alignmentWord(Qt::Alignment a) {
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) return "\\qc";
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return "\\qr";
    if (a & Qt::AlignJustify) return "\\qj";
    return "\\ql";
}

// ---------------------------------------------------------------- reading

// Windows-1252 characters of the bytes 0x80 to 0x9F (the rest is Latin-1).
const char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 up are Latin-1 and map directly to the same code point.
QChar fromCp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? QChar(kCp1252[b - 0x80]) : QChar(b); }

// Destinations whose contents are not text of the document.
bool skippedDestination(const QByteArray& word) {
    // Matched exactly; a destination word not listed here has its contents read as text unless it
    // is marked with \*.
    static const char* const words[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl",
        "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "fldinst",
        "pntext", "pntxta", "pntxtb", "revtbl", "filetbl", "mmathPr", "bkmkstart", "bkmkend", "userprops",
        "template", "docvar", "private"};
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks a non-hex character, which makes rtfToText drop the \' escape.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray documentToRtf(const QTextDocument& document) {
    const QFont base = document.defaultFont();
    // A font sized in pixels reports no point size, so 12 points is assumed for the base.
    const qreal baseSize = base.pointSizeF() > 0 ? base.pointSizeF() : 12;
    // Family 0 is the document's default font, matching \deff0 in the header.
    QStringList families{base.family()};
    // Returns a family's index, appending it on first sight, so the indices follow the order of
    // first use.
    const auto fontIndex = [&families](const QString& family) {
        qsizetype i = families.indexOf(family);
        if (i < 0) {
            families << family;
            i = families.size() - 1;
        }
        return static_cast<int>(i);
    };

    QByteArray body;
    // Values no fragment can have, so the first fragment always writes a header.
    CharState current{-1, -1, false, false, false};
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // \pard restarts paragraph formatting for each block. The character state carries over
        // between blocks, so a header is written only when it changes.
        body += "\\pard" + alignmentWord(b.blockFormat().alignment()) + ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            // Only the first family of a fragment is written; an empty list falls back to the
            // default family.
            const QString family = f.fontFamilies().toStringList().value(0);
            CharState s;
            s.font = fontIndex(family.isEmpty() ? base.family() : family);
            // \fs counts half-points: 10.5 pt gives 21, and an unset size gives twice the base,
            // e.g. 24 for 12 pt.
            s.halfPoints = static_cast<int>(std::lround(2 * (f.fontPointSize() > 0 ? f.fontPointSize() : baseSize)));
            // Weights from Bold up count as bold; DemiBold and lighter are written plain.
            s.bold = f.fontWeight() >= QFont::Bold;
            s.italic = f.fontItalic();
            s.underline = f.fontUnderline();
            // \plain clears every attribute, so each header restates font, size and all active
            // styles, not just the changed ones.
            if (!(s == current)) {
                body += "\\plain\\f" + QByteArray::number(s.font) + "\\fs" + QByteArray::number(s.halfPoints);
                if (s.bold) body += "\\b";
                if (s.italic) body += "\\i";
                if (s.underline) body += "\\ul";
                body += ' ';
                current = s;
            }
            appendEscaped(body, fragment.text());
        }
        // Every line but the document's last ends its paragraph.
        if (b.next().isValid()) body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (qsizetype i = 0; i < families.size(); ++i) {
        const QFont probe(families[i]);
        // Courier New is marked fixed-pitch by name, even where QFontInfo would resolve it to some
        // other installed font.
        const bool fixed = families[i] == QLatin1String("Courier New") || QFontInfo(probe).fixedPitch();
        out += "{\\f" + QByteArray::number(i) + (fixed ? "\\fmodern" : "\\fnil") + "\\fcharset0 ";
        appendEscaped(out, families[i]);
        out += ";}";
    }
    out += "}\r\n";
    // A4, margins of 2 cm (1134 twips).
    out += "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\r\n";
    out += body;
    out += "}\r\n";
    return out;
}

bool looksLikeRtf(const QByteArray& bytes) {
    qsizetype i = 0;
    // Skips a UTF-8 byte-order mark before the leading blanks.
    if (bytes.startsWith("\xEF\xBB\xBF")) i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\t')) ++i;
    // mid yields fewer bytes near the end, so a short input simply fails the comparison.
    return bytes.mid(i, 5) == "{\\rtf";
}

QString rtfToText(const QByteArray& rtf) {
    struct Group {
        bool skip = false;
        int uc = 1;   // characters that stand in for each \u character
    };
    // The bottom entry is the text outside every group and is never popped, so an unmatched '}' is
    // ignored.
    std::vector<Group> groups(1);
    QString out;
    // Counts characters, not bytes: a \'hh escape and a plain byte each consume one.
    int fallback = 0;   // stand-in characters still to drop after a \u character
    // Inside a skipped group nothing is written and no pending fallback is consumed.
    const auto put = [&](QChar c) {
        if (groups.back().skip) return;
        if (fallback > 0) {
            --fallback;
            return;
        }
        out += c;
    };
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        // Any group boundary cancels pending fallback characters.
        if (c == '{') {
            groups.push_back(groups.back());
            fallback = 0;
        } else if (c == '}') {
            if (groups.size() > 1) groups.pop_back();
            fallback = 0;
        } else if (c == '\r' || c == '\n') {
            continue;   // line ends in the file mean nothing
        } else if (c != '\\') {
            // Raw bytes above 0x7F are read as Windows-1252, like \'hh escapes.
            put(fromCp1252(static_cast<unsigned char>(c)));
        } else if (i + 1 < n) {
            const char s = rtf[++i];
            if (isLetter(s)) {
                const qsizetype start = i;
                while (i < n && isLetter(rtf[i])) ++i;
                const QByteArray word = rtf.mid(start, i - start);
                bool hasParam = false;
                long param = 0;
                const bool negative = i < n && rtf[i] == '-';
                if (negative) ++i;
                while (i < n && isDigit(rtf[i])) {
                    hasParam = true;
                    // Digits past a million are consumed but ignored, which keeps param from
                    // overflowing a long.
                    if (param < 1000000) param = param * 10 + (rtf[i] - '0');
                    ++i;
                }
                if (negative) param = -param;
                // On a space, the loop's ++i swallows it. Otherwise stepping back lets the next
                // character, e.g. the backslash of \b\i, be read normally.
                if (!(i < n && rtf[i] == ' ')) --i;   // a blank after a control word belongs to it
                // Line, section and page breaks also read as newlines, and they cancel any pending
                // fallback.
                if (word == "par" || word == "line" || word == "sect" || word == "page") {
                    fallback = 0;
                    put(QLatin1Char('\n'));
                } else if (word == "tab") {
                    put(QLatin1Char('\t'));
                } else if (word == "u" && hasParam) {
                    put(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
                    fallback = groups.back().skip ? 0 : groups.back().uc;
                } else if (word == "uc" && hasParam) {
                    groups.back().uc = static_cast<int>(std::max(0L, param));
                } else if (word == "emdash") {
                    put(QChar(0x2014));
                } else if (word == "endash") {
                    put(QChar(0x2013));
                } else if (word == "bullet") {
                    put(QChar(0x2022));
                } else if (word == "lquote") {
                    put(QChar(0x2018));
                } else if (word == "rquote") {
                    put(QChar(0x2019));
                } else if (word == "ldblquote") {
                    put(QChar(0x201C));
                } else if (word == "rdblquote") {
                    put(QChar(0x201D));
                } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
                    put(QLatin1Char(' '));
                } else if (skippedDestination(word)) {
                    groups.back().skip = true;
                }
            } else if (s == '\'') {
                // Both hex digits must be present; otherwise the \' is dropped and the characters
                // after it are read as ordinary text.
                const int hi = i + 1 < n ? hexValue(rtf[i + 1]) : -1;
                const int lo = i + 2 < n ? hexValue(rtf[i + 2]) : -1;
                if (hi >= 0 && lo >= 0) {
                    put(fromCp1252(static_cast<unsigned char>(hi * 16 + lo)));
                    i += 2;
                }
            } else if (s == '*') {
                groups.back().skip = true;   // an optional destination: its contents are not text
            } else if (s == '\\' || s == '{' || s == '}') {
                put(QLatin1Char(s));
            } else if (s == '~') {
                put(QChar(0x00A0));
            } else if (s == '_') {
                put(QLatin1Char('-'));
            } else if (s == '\r' || s == '\n') {
                put(QLatin1Char('\n'));   // a backslash before a line end is a paragraph end
            }
            // \- (optional hyphen) and unknown symbols add nothing.
        }
    }
    return out;
}

} // namespace quorel
