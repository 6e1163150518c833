#pragma once
// Where an analysis writes its report: the report window in the program, a string in tests.
#include <string>

namespace quorel {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void clear() = 0;
    // Appends UTF-8 text at the end of the report; line ends are "\r\n" as written by the caller.
    virtual void append(const std::string& text) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setFont(const std::string& family, int pointSize) = 0;
    virtual void show() = 0;
    // The whole text written so far.
    virtual std::string text() const = 0;

    // Appends text followed by CR LF.
    void line(const std::string& text = {}) { append(text + "\r\n"); }
};

// A report kept in memory: used by tests and by engines that build a block before handing it on.
class StringReportSink : public ReportSink {
public:
    void clear() override { text_.clear(); }
    void append(const std::string& text) override { text_ += text; }
    void setCaption(const std::string& caption) override { caption_ = caption; }
    void setFont(const std::string& family, int pointSize) override { fontFamily_ = family; fontSize_ = pointSize; }
    void show() override { ++shown_; }
    std::string text() const override { return text_; }

    const std::string& caption() const { return caption_; }
    const std::string& fontFamily() const { return fontFamily_; }
    int fontSize() const { return fontSize_; }
    int timesShown() const { return shown_; }

private:
    std::string text_, caption_, fontFamily_;
    int fontSize_ = 0;
    int shown_ = 0;
};

} // namespace quorel
