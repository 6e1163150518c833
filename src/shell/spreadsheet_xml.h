#pragma once
// A fast pull scanner for the XML parts of workbooks (UTF-8). It checks that elements nest and
// close, decodes the predefined and numeric character references, and refuses document type
// declarations (and so every user-defined entity). Names are reported without their prefix.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace quorel {

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, End };

    explicit XmlScanner(QByteArrayView data) : d_(data) {}

    // The next token; throws ImportReadError on malformed XML.
    Token next();
    // Local name of the current start or end element.
    QByteArrayView name() const { return name_; }
    // Raw value of an attribute of the current start element, by local name; found is set when
    // the attribute exists.
    QByteArrayView rawAttribute(QByteArrayView localName, bool* found = nullptr) const;
    // The same with character references decoded.
    QString attribute(QByteArrayView localName, bool* found = nullptr) const;
    // The decoded text of the current text token.
    QString text() const;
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

    QByteArrayView d_;
    qsizetype pos_ = 0;
    QByteArrayView name_;
    QByteArrayView attrs_;
    QByteArrayView text_;
    bool textIsCdata_ = false;
    bool pendingEnd_ = false;
    bool rootSeen_ = false;
    std::vector<QByteArrayView> stack_;
};

} // namespace quorel
