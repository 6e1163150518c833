/*
 * XmlScanner is a pull tokenizer over a byte window. next() recognizes one token at pos_. When a
 * token runs past the bytes at hand, more() slides the window and the token is scanned again. Open
 * element names are kept one after another in names_, with their start offsets in stack_, so each
 * end tag is checked against the innermost open name. The views from name(), rawText(), the
 * attribute calls and takeSimpleChild point into the window and last only until the next read.
 * decode() turns character references into UTF-8.
 */
#include "data/spreadsheet_xml.h"

#include "data/import_sheet.h"
#include "data/import_stream.h"

#include <algorithm>
#include <cstring>

namespace quorel {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Equality of short byte runs (element and attribute names) without a library call.
bool sameBytes(const char* a, const char* b, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Appends the UTF-8 bytes of a code point.
void appendUtf8(QByteArray& out, char32_t cp) {
    // Example: U+00E9 (233) is below 0x800, so it becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 =
    // 0xA9.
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
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

void XmlScanner::fail() const { throw ImportReadError("Parte XML inválida ou truncada."); }

// The local name is what follows the first colon, so "x:row" gives "row"; a name with no colon is
// returned whole.
QByteArrayView XmlScanner::localName(QByteArrayView qname) {
    const char* b = qname.data();
    const char* e = b + qname.size();
    for (const char* p = b; p < e; ++p)
        if (*p == ':') return QByteArrayView(p + 1, e - p - 1);
    return qname;
}

QString XmlScanner::decode(QByteArrayView raw) {
    // Text with no '&' has nothing to decode and is converted directly.
    if (!raw.contains('&')) return QString::fromUtf8(raw);
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i + 1);
        // The ';' must come within 12 bytes of the '&', so a stray '&' fails at once instead of
        // swallowing text up to a distant semicolon.
        if (semi < 0 || semi - i > 12) throw ImportReadError("Referência de caractere inválida.");
        const QByteArrayView ref = raw.sliced(i + 1, semi - i - 1);
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.startsWith('#')) {
            bool ok = false;
            // Hexadecimal after "#x", decimal after "#": "&#233;" and "&#xE9;" both give U+00E9.
            // Zero, surrogates and values past U+10FFFF are refused.
            const uint cp = ref.startsWith("#x") ? ref.sliced(2).toUInt(&ok, 16) : ref.sliced(1).toUInt(&ok, 10);
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                throw ImportReadError("Referência de caractere inválida.");
            appendUtf8(out, cp);
        } else {
            throw ImportReadError("Referência de caractere inválida.");
        }
        i = semi;
    }
    return QString::fromUtf8(out);
}

XmlScanner::XmlScanner(ByteSource& source) : window_(std::make_unique<SourceWindow>(source)) {}
XmlScanner::~XmlScanner() = default;

bool XmlScanner::more() {
    if (!window_) return false;
    // A token already held past kMaxToken bytes is refused before fetching more, since the window
    // would otherwise grow to hold it whole.
    if (n_ - pos_ > kMaxToken) throw ImportReadError("Parte XML com um elemento ou texto grande demais.");
    auto from = static_cast<std::size_t>(pos_);
    // The window may move its buffer, so pos_, p_ and n_ are all reread after it; pos_ comes back
    // relative to the new data.
    const bool got = window_->more(from);
    pos_ = static_cast<qsizetype>(from);
    p_ = window_->data();
    n_ = static_cast<qsizetype>(window_->size());
    return got;
}

bool XmlScanner::ensure(qsizetype rel) {
    while (n_ - pos_ < rel)
        if (!more()) return false;
    return true;
}

qsizetype XmlScanner::find(char c, qsizetype rel) {
    for (;;) {
        if (pos_ + rel < n_) {
            const void* hit = std::memchr(p_ + pos_ + rel, c, static_cast<std::size_t>(n_ - pos_ - rel));
            if (hit) return static_cast<const char*>(hit) - (p_ + pos_);
        }
        // After a refill the search resumes at the old end, so each byte is scanned once.
        rel = std::max(rel, n_ - pos_);
        if (!more()) return -1;
    }
}

qsizetype XmlScanner::find(QByteArrayView s, qsizetype rel) {
    for (;;) {
        const qsizetype i = at(0, n_ - pos_).indexOf(s, rel);
        if (i >= 0) return i;
        // The last s.size()-1 bytes are searched again because s may straddle the old end. For
        // example, with 100 bytes at hand and "-->", the next search starts at 98.
        rel = std::max(rel, n_ - pos_ - s.size() + 1);
        if (!more()) return -1;
    }
}

bool XmlScanner::takeSimpleChild(QByteArrayView qname, QByteArrayView& text) {
    if (pendingEnd_ || stack_.empty()) return false;
    const qsizetype len = qname.size();
    // "<qname>" then the text up to "</qname>".
    if (!ensure(len + 2) || p_[pos_] != '<' || p_[pos_ + len + 1] != '>' || !sameBytes(p_ + pos_ + 1, qname.data(), len))
        return false;
    // The text runs to the first '<', and what follows must be exactly "</qname>"; otherwise
    // nothing is consumed and the caller takes the ordinary tokens.
    const qsizetype lt = find('<', len + 2);
    if (lt < 0 || !ensure(lt + len + 3)) return false;
    const char* close = p_ + pos_ + lt;
    if (close[1] != '/' || close[len + 2] != '>' || !sameBytes(close + 2, qname.data(), len)) return false;
    text = at(len + 2, lt - len - 2);
    if (std::memchr(text.data(), '&', static_cast<std::size_t>(text.size()))) return false;
    // For "<v>12</v>": len is 1 and lt is 5, so 5+1+3 = 9 bytes are passed, the whole element.
    pos_ += lt + len + 3;
    return true;
}

QByteArrayView XmlScanner::peek(qsizetype want) {
    if (pendingEnd_ || stack_.empty()) return {};
    ensure(want);
    return at(0, n_ - pos_);
}

QByteArrayView XmlScanner::top() const {
    const std::size_t b = stack_.back();
    return QByteArrayView(names_.data() + b, static_cast<qsizetype>(names_.size() - b));
}

XmlScanner::Token XmlScanner::next() {
    // A self-closing start was reported as StartElement; its end is given now and popped from the
    // stack.
    if (pendingEnd_) {
        pendingEnd_ = false;
        names_.resize(stack_.back());
        stack_.pop_back();
        return Token::EndElement;
    }
    // Each token is scanned in the bytes at hand; when it runs past them, more are read (keeping
    // the token's start) and the token is scanned again.
    for (;;) {
        if (pos_ >= n_ && !more()) break;
        const char* const b = p_ + pos_;
        const char* const e = p_ + n_;
        if (*b != '<') {
            if (stack_.empty()) {
                // Only blanks may stand outside the root element; they are passed over as they come.
                const char* q = b;
                while (q < e && *q != '<') {
                    if (!isSpace(*q)) fail();
                    ++q;
                }
                pos_ += q - b;
                continue;
            }
            // Text runs to the next '<', or to the end of the document when none comes. References
            // stay undecoded until text() is called.
            const qsizetype lt = find('<', 0);
            const qsizetype end = lt < 0 ? n_ - pos_ : lt;
            text_ = at(0, end);
            textIsCdata_ = false;
            pos_ += end;
            return Token::Text;
        }
        // A lone '<' at the end of the window: its second byte decides the token kind, so more
        // bytes are read first.
        if (e - b < 2) {
            if (!more()) fail();
            continue;
        }
        const char c = b[1];
        if (c == '?') {
            const qsizetype q = find(QByteArrayView("?>"), 2);
            if (q < 0) fail();
            pos_ += q + 2;
            continue;
        }
        if (c == '!') {
            // Nine bytes cover "<![CDATA[", the longest prefix tested; fewer may remain near the
            // end, hence the min.
            ensure(9);
            const QByteArrayView head = at(0, std::min<qsizetype>(9, n_ - pos_));
            if (head.startsWith("<!--")) {
                const qsizetype q = find(QByteArrayView("-->"), 4);
                if (q < 0) fail();
                pos_ += q + 3;
                continue;
            }
            if (head.startsWith("<![CDATA[") && !stack_.empty()) {
                const qsizetype q = find(QByteArrayView("]]>"), 9);
                if (q < 0) fail();
                text_ = at(9, q - 9);
                textIsCdata_ = true;
                pos_ += q + 3;
                return Token::Text;
            }
            fail();   // document type declarations are refused
        }
        if (c == '/') {
            const char* q = b + 2;
            while (q < e && *q != '>') ++q;
            // An end tag cut off at the window's end is scanned again after a refill; pos_ is
            // unchanged, so the whole tag is kept.
            if (q == e) {
                if (n_ - pos_ > kMaxToken || !more()) fail();
                continue;
            }
            const char* ne = q;
            while (ne > b + 2 && isSpace(ne[-1])) --ne;
            const QByteArrayView qname(b + 2, ne - b - 2);
            if (stack_.empty()) fail();
            const QByteArrayView open = top();
            // The end tag must name the innermost open element exactly, prefix included.
            if (open.size() != qname.size() || !sameBytes(open.data(), qname.data(), qname.size())) fail();
            names_.resize(stack_.back());
            stack_.pop_back();
            name_ = localName(qname);
            pos_ += q + 1 - b;
            return Token::EndElement;
        }
        // Start tag: the name, then attributes up to a '>' outside quotes.
        const char* q = b + 1;
        while (q < e && !isSpace(*q) && *q != '>' && *q != '/') ++q;
        const char* const nameEnd = q;
        // Quotes are followed so that a '>' inside an attribute value does not end the tag.
        char quote = 0;
        for (; q < e; ++q) {
            const char ch = *q;
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                break;
            }
        }
        if (q == e) {
            if (n_ - pos_ > kMaxToken || !more()) fail();
            continue;
        }
        if (nameEnd == b + 1) fail();
        // A '/' just before '>' makes the tag self-closing. It is cut from attrs_, and the end
        // element comes on the next call.
        const bool selfClosing = q > nameEnd && q[-1] == '/';
        if (stack_.empty()) {
            if (rootSeen_) fail();   // a second root element
            rootSeen_ = true;
        }
        const QByteArrayView qname(b + 1, nameEnd - b - 1);
        attrs_ = QByteArrayView(nameEnd, q - nameEnd - (selfClosing ? 1 : 0));
        name_ = localName(qname);
        // The name is copied because the window's bytes before pos_ may be dropped before its end
        // tag arrives.
        stack_.push_back(names_.size());
        names_.append(qname.data(), static_cast<std::size_t>(qname.size()));
        pendingEnd_ = selfClosing;
        pos_ += q + 1 - b;
        return Token::StartElement;
    }
    // Running out of bytes is a proper end only when a root was seen and every element has closed.
    if (!stack_.empty() || !rootSeen_) fail();
    return Token::End;
}

void XmlScanner::rawAttributes(const QByteArrayView* names, QByteArrayView* values, int count) const {
    // Each value starts with null data, which tells an absent attribute from a present but empty
    // one.
    for (int k = 0; k < count; ++k) values[k] = QByteArrayView();
    const char* p = attrs_.data();
    const char* const e = p + attrs_.size();
    while (p < e) {
        while (p < e && isSpace(*p)) ++p;
        const char* nameStart = p;
        while (p < e && *p != '=' && !isSpace(*p)) ++p;
        const QByteArrayView local = localName(QByteArrayView(nameStart, p - nameStart));
        while (p < e && isSpace(*p)) ++p;
        // A malformed attribute list stops the scan, leaving the names not yet seen unset rather
        // than failing.
        if (p >= e || *p != '=') return;
        ++p;
        while (p < e && isSpace(*p)) ++p;
        if (p >= e || (*p != '"' && *p != '\'')) return;
        const char quote = *p++;
        const char* valueStart = p;
        while (p < e && *p != quote) ++p;
        if (p >= e) return;
        // Matching is by local name and keeps only the first occurrence, so "r:id" is found as
        // "id".
        for (int k = 0; k < count; ++k)
            if (values[k].data() == nullptr && local.size() == names[k].size() &&
                sameBytes(local.data(), names[k].data(), local.size()))
                values[k] = QByteArrayView(valueStart, p - valueStart);
        ++p;
    }
}

QByteArrayView XmlScanner::rawAttribute(QByteArrayView wanted, bool* found) const {
    QByteArrayView value;
    rawAttributes(&wanted, &value, 1);
    if (found) *found = value.data() != nullptr;
    return value;
}

QString XmlScanner::attribute(QByteArrayView localName, bool* found) const {
    return decode(rawAttribute(localName, found));
}

QString XmlScanner::text() const { return textIsCdata_ ? QString::fromUtf8(text_) : decode(text_); }

void XmlScanner::skipElement() {
    // The element just started is on top of the stack. Reading until the depth falls below it
    // consumes its end tag, nested elements included; reaching End first means it never closed.
    const std::size_t target = stack_.size() - 1;
    while (stack_.size() > target) {
        if (next() == Token::End) fail();
    }
}

QString XmlScanner::readElementText() {
    const std::size_t target = stack_.size() - 1;
    QString out;
    while (stack_.size() > target) {
        const Token t = next();
        // The text of every descendant is joined and markup is dropped: <a>x<b>y</b>z</a> gives
        // "xyz".
        if (t == Token::Text) out += text();
        else if (t == Token::End) fail();
    }
    return out;
}

} // namespace quorel
