#pragma once
// A fast pull scanner for the XML parts of workbooks (UTF-8). It checks that elements nest and
// close, decodes the predefined and numeric character references, and refuses document type
// declarations (and so every user-defined entity). Names are reported without their prefix.
// It reads a document held in memory or pulls one from a source in chunks, holding no more than
// the token it stands on (at most kMaxToken bytes) and one chunk.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorel {

class ByteSource;
class SourceWindow;

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, End };
    // The longest tag or text run accepted from a source.
    static constexpr qsizetype kMaxToken = qsizetype(32) << 20;

    explicit XmlScanner(QByteArrayView data) : p_(data.data()), n_(data.size()) {}
    explicit XmlScanner(ByteSource& source);
    ~XmlScanner();
    XmlScanner(const XmlScanner&) = delete;
    XmlScanner& operator=(const XmlScanner&) = delete;

    // The next token; throws ImportReadError on malformed XML.
    Token next();
    // Local name of the current start or end element.
    QByteArrayView name() const { return name_; }
    // Whether that local name is the literal.
    template <std::size_t N>
    bool nameIs(const char (&literal)[N]) const {
        return name_.size() == static_cast<qsizetype>(N - 1) && std::memcmp(name_.data(), literal, N - 1) == 0;
    }
    // Raw value of an attribute of the current start element, by local name; found is set when
    // the attribute exists.
    QByteArrayView rawAttribute(QByteArrayView localName, bool* found = nullptr) const;
    // Raw values of several attributes in one pass: values[i] for names[i], empty when absent.
    void rawAttributes(const QByteArrayView* names, QByteArrayView* values, int count) const;
    // The same with character references decoded.
    QString attribute(QByteArrayView localName, bool* found = nullptr) const;
    // The decoded text of the current text token.
    QString text() const;
    // The bytes of the current text token as they stand (references not decoded), and whether
    // they need no decoding. Valid until the next call of next().
    QByteArrayView rawText() const { return text_; }
    bool rawTextIsPlain() const { return textIsCdata_ || !text_.contains('&'); }
    // After a start element: when its content begins with <qname>text</qname> holding plain text
    // (no markup, no references), passes over that child and gives its text, valid until the next
    // call; false, with nothing read, otherwise. A fast way through the commonest cell values.
    bool takeSimpleChild(QByteArrayView qname, QByteArrayView& text);
    // For readers with a fast path of their own: the bytes from the scanner's position on, at
    // least want of them unless the document ends first (empty after a self-closing start
    // element or outside the root), and passing over n of them. What a reader passes over must
    // be whole elements, so that the nesting stays as it was.
    QByteArrayView peek(qsizetype want);
    void advance(qsizetype n) { pos_ += n; }
    // After a start element: skips to its end element.
    void skipElement();
    // After a start element: the text of everything below it, up to its end element.
    QString readElementText();
    // Current nesting depth (1 inside the root element).
    int depth() const { return static_cast<int>(stack_.size()); }

    // Decodes character references of a raw text.
    static QString decode(QByteArrayView raw);

private:
    [[noreturn]] void fail() const;
    static QByteArrayView localName(QByteArrayView qname);
    // Reads more from the source, dropping the bytes before pos_; false at the end.
    bool more();
    // Makes rel bytes from pos_ on available; false when the document ends before.
    bool ensure(qsizetype rel);
    // Offset from pos_ of the first c (or s) at or after offset rel; -1 when the document ends.
    qsizetype find(char c, qsizetype rel);
    qsizetype find(QByteArrayView s, qsizetype rel);
    QByteArrayView at(qsizetype rel, qsizetype len) const { return QByteArrayView(p_ + pos_ + rel, len); }
    QByteArrayView top() const;

    std::unique_ptr<SourceWindow> window_;   // null for a document held in memory
    const char* p_ = nullptr;
    qsizetype n_ = 0;
    qsizetype pos_ = 0;
    QByteArrayView name_;
    QByteArrayView attrs_;
    QByteArrayView text_;
    bool textIsCdata_ = false;
    bool pendingEnd_ = false;
    bool rootSeen_ = false;
    // Qualified names of the open elements, one after the other, and where each starts.
    std::string names_;
    std::vector<std::size_t> stack_;
};

} // namespace quorel
