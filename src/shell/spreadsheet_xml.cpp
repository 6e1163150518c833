/*
 * Pull scanner over a byte view of UTF-8 XML: each call to next() moves pos_ forward and reports
 * one start tag, end tag or text run, skipping comments, processing instructions and blanks
 * outside the root. A stack of qualified names makes every end tag match its start tag, and
 * pendingEnd_ lets a self-closing tag report its end on the following call. name_, attrs_ and
 * text_ are views into the scanned data, overwritten by each token. skipElement and
 * readElementText must be called right after a StartElement, and consume tokens until the depth
 * falls back below that element. decode expands references into UTF-8 before conversion.
 */
#include "shell/spreadsheet_xml.h"

#include "shell/import_sheet.h"

namespace quorel {

namespace {

// Only the four XML whitespace bytes count as blank here.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends the UTF-8 bytes of a code point.
void appendUtf8(QByteArray& out, char32_t cp) {
    // The range picks the byte count: U+00E9 is below 0x800, so it becomes 0xC0|(0xE9>>6)=0xC3 and
    // 0x80|(0xE9&0x3F)=0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        // Four-byte form; decode rejects anything above 0x10FFFF before calling this.
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Every structural error in the scanner ends here; being noreturn, it serves as a guard in if
// statements.
void XmlScanner::fail() const { throw ImportReadError("Parte XML inválida ou truncada."); }

// "x:row" gives "row"; a name with no colon is returned whole.
QByteArrayView XmlScanner::localName(QByteArrayView qname) {
    const qsizetype colon = qname.indexOf(':');
    return colon < 0 ? qname : qname.sliced(colon + 1);
}

QString XmlScanner::decode(QByteArrayView raw) {
    // With no '&' there can be no reference, so the bytes are converted directly.
    if (!raw.contains('&')) return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i + 1);
        // The ';' must come within 12 bytes of the '&', which bounds the reference; "&#x10FFFF;"
        // has its ';' 9 bytes on.
        if (semi < 0 || semi - i > 12) throw ImportReadError("Referência de caractere inválida.");
        const QByteArrayView ref = raw.sliced(i + 1, semi - i - 1);
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.startsWith('#')) {
            bool ok = false;
            // "#x41" is read as hex and "#65" as decimal, both giving 65; empty or non-digit text
            // leaves ok false.
            const uint cp = ref.startsWith("#x") ? ref.sliced(2).toUInt(&ok, 16) : ref.sliced(1).toUInt(&ok, 10);
            // Zero, values beyond Unicode and the surrogate range are not characters and are
            // refused.
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                throw ImportReadError("Referência de caractere inválida.");
            appendUtf8(out, cp);
        } else {
            throw ImportReadError("Referência de caractere inválida.");
        }
        // Moves to the ';'; the loop's increment then steps past it.
        i = semi;
    }
    return QString::fromUtf8(out);
}

XmlScanner::Token XmlScanner::next() {
    // A self-closing start tag set this flag: its end is reported now without moving pos_, and
    // name_ still holds the start tag's name.
    if (pendingEnd_) {
        pendingEnd_ = false;
        stack_.pop_back();
        return Token::EndElement;
    }
    const qsizetype n = d_.size();
    const char* p = d_.data();
    while (pos_ < n) {
        if (p[pos_] != '<') {
            const qsizetype lt = d_.indexOf('<', pos_);
            const qsizetype end = lt < 0 ? n : lt;
            text_ = d_.sliced(pos_, end - pos_);
            textIsCdata_ = false;
            pos_ = end;
            // Text outside the root must be blank and is dropped rather than reported.
            if (stack_.empty()) {
                // Only blanks may stand outside the root element.
                for (char c : text_)
                    if (!isSpace(c)) fail();
                continue;
            }
            return Token::Text;
        }
        // Markup.
        if (pos_ + 1 >= n) fail();
        const char c = p[pos_ + 1];
        if (c == '?') {
            // Processing instructions, the XML declaration included, are skipped whole.
            const qsizetype e = d_.indexOf("?>", pos_ + 2);
            if (e < 0) fail();
            pos_ = e + 2;
            continue;
        }
        if (c == '!') {
            if (d_.sliced(pos_).startsWith("<!--")) {
                const qsizetype e = d_.indexOf("-->", pos_ + 4);
                if (e < 0) fail();
                pos_ = e + 3;
                continue;
            }
            // CDATA is accepted only inside an element; its bytes are kept verbatim, and
            // textIsCdata_ stops text() from decoding them.
            if (d_.sliced(pos_).startsWith("<![CDATA[") && !stack_.empty()) {
                const qsizetype e = d_.indexOf("]]>", pos_ + 9);
                if (e < 0) fail();
                text_ = d_.sliced(pos_ + 9, e - pos_ - 9);
                textIsCdata_ = true;
                pos_ = e + 3;
                return Token::Text;
            }
            // Any other "<!" form, document type declarations included, fails, so only the
            // predefined and numeric references can ever be expanded.
            fail();   // document type declarations are refused
        }
        const qsizetype gt = d_.indexOf('>', pos_);
        if (gt < 0) fail();
        if (c == '/') {
            // The end tag is compared by full qualified name, prefix included, so <a:x> closed by
            // </b:x> fails.
            QByteArrayView qname = d_.sliced(pos_ + 2, gt - pos_ - 2).trimmed();
            if (stack_.empty() || stack_.back() != qname) fail();
            stack_.pop_back();
            name_ = localName(qname);
            pos_ = gt + 1;
            return Token::EndElement;
        }
        // Start tag: the name, then attributes up to a '>' outside quotes.
        qsizetype i = pos_ + 1;
        while (i < n && !isSpace(p[i]) && p[i] != '>' && p[i] != '/') ++i;
        const QByteArrayView qname = d_.sliced(pos_ + 1, i - pos_ - 1);
        if (qname.isEmpty()) fail();
        const qsizetype attrStart = i;
        char quote = 0;
        // Quoted runs are skipped so that a '>' inside an attribute value does not end the tag.
        for (; i < n; ++i) {
            const char ch = p[i];
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                break;
            }
        }
        if (i >= n) fail();
        // A '/' right before the '>' marks a self-closing tag and is left out of attrs_; for
        // "<a>", i equals attrStart and nothing is read before it.
        const bool selfClosing = i > attrStart && p[i - 1] == '/';
        attrs_ = d_.sliced(attrStart, i - attrStart - (selfClosing ? 1 : 0));
        // At depth zero a start tag is a root, and only one is allowed.
        if (stack_.empty()) {
            if (rootSeen_) fail();   // a second root element
            rootSeen_ = true;
        }
        name_ = localName(qname);
        stack_.push_back(qname);
        pendingEnd_ = selfClosing;
        pos_ = i + 1;
        return Token::StartElement;
    }
    // Running out of data is a clean end only when every element closed and a root was seen, so
    // empty input fails.
    if (!stack_.empty() || !rootSeen_) fail();
    return Token::End;
}

// Rescans attrs_ on each call and returns the first pair whose local name matches, undecoded, as a
// view into the data; a malformed pair stops the scan and counts as not found.
QByteArrayView XmlScanner::rawAttribute(QByteArrayView wanted, bool* found) const {
    const qsizetype n = attrs_.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isSpace(attrs_[i])) ++i;
        const qsizetype nameStart = i;
        while (i < n && attrs_[i] != '=' && !isSpace(attrs_[i])) ++i;
        const QByteArrayView qname = attrs_.sliced(nameStart, i - nameStart);
        while (i < n && isSpace(attrs_[i])) ++i;
        if (i >= n || attrs_[i] != '=') break;
        ++i;
        while (i < n && isSpace(attrs_[i])) ++i;
        if (i >= n || (attrs_[i] != '"' && attrs_[i] != '\'')) break;
        const char quote = attrs_[i++];
        const qsizetype valueStart = i;
        while (i < n && attrs_[i] != quote) ++i;
        if (i >= n) break;
        const QByteArrayView value = attrs_.sliced(valueStart, i - valueStart);
        ++i;
        if (localName(qname) == wanted) {
            if (found) *found = true;
            return value;
        }
    }
    if (found) *found = false;
    return {};
}

QString XmlScanner::attribute(QByteArrayView localName, bool* found) const {
    // An absent attribute decodes from an empty view to an empty string.
    return decode(rawAttribute(localName, found));
}

QString XmlScanner::text() const { return textIsCdata_ ? QString::fromUtf8(text_) : decode(text_); }

void XmlScanner::skipElement() {
    // The depth outside the current element; the loop runs next() until the stack drops to it.
    const std::size_t target = stack_.size() - 1;
    while (stack_.size() > target) {
        if (next() == Token::End) fail();
    }
}

QString XmlScanner::readElementText() {
    // Joins text tokens at every depth below the element and drops the markup: <t>a<b>c</b></t>
    // yields "ac".
    const std::size_t target = stack_.size() - 1;
    QString out;
    while (stack_.size() > target) {
        const Token t = next();
        if (t == Token::Text) out += text();
        else if (t == Token::End) fail();
    }
    return out;
}

} // namespace quorel
