#pragma once
// What the windows of the typed sample, the estimation and the hypothesis tests share: the report
// they write to, small control helpers, and the entry window of seven labelled edits into which
// summary statistics are typed.
#include "engines/descriptive/summary_statistics.h"
#include "numerics/report_sink.h"
#include "windows/common/dialog_controls.h"

#include <QDialog>
#include <array>
#include <functional>
#include <tuple>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorel::desc {

// The report these windows append to: the roads' report (roadReport) unless a test installed its own.
ReportSink& formReport();
// Installs sink (not owned) as the report; nullptr restores the roads' report.
void setFormReport(ReportSink* sink);

// Shows the messages of an outcome as information boxes, in order.
void showMessages(const Outcome& o);

// The forms' report under a heading that is written with the first text that follows it: a window
// left without a calculation writes nothing, and leaves no heading alone as an unsaved report.
class HeadedReport : public ReportSink {
public:
    // Empties the report; heading comes before the next text.
    void start(const std::string& heading);
    void clear() override;
    void append(const std::string& text) override;
    void setCaption(const std::string& caption) override;
    void setFont(const std::string& family, int pointSize) override;
    void show() override;
    std::string text() const override;

private:
    std::string heading_;
};

// An entry window of seven label/edit pairs, all hidden until a parameter lays them out, with the
// buttons "Calcular" and "Relatório". Each time the window opens it clears the report, lays out
// the edits of the chosen parameter and writes the parameter's heading.
class SummaryEntryDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* Bt_Cal_rel = nullptr;
    QPushButton* reportButton = nullptr;

    // The texts of the seven edits.
    EditTexts editTexts() const;
    QLineEdit* edit(int i) const { return edits_.at(static_cast<std::size_t>(i)); }
    QLabel* label(int i) const { return labels_.at(static_cast<std::size_t>(i)); }
    // The seven edits, first to seventh, for binding them to their control names.
    auto editTuple() const {
        return std::tuple(edits_[0], edits_[1], edits_[2], edits_[3], edits_[4], edits_[5], edits_[6]);
    }

    // "Relatório": shows the report window and closes.
    void reportClick();

protected:
    SummaryEntryDialog(const QString& caption, const std::array<const char*, 7>& labelNames,
                       const std::array<const char*, 7>& editNames, const char* reportName);
    // Shows and labels the first labels.size() pairs, empties them and puts "0.05" in the
    // significance edit; hides the others.
    void layOutEdits(const std::vector<std::string>& labels, int significanceEdit);
    // Clears the report; the heading comes with the first calculation written to report().
    void startReport(const std::string& heading);
    // The report the calculations of the window write into.
    ReportSink& report() { return report_; }
    virtual void FormActivate() = 0;
    void showEvent(QShowEvent* event) override;
    // The area above the buttons, for extra controls.
    QWidget* extraArea() const { return extra_; }

private:
    std::array<QLabel*, 7> labels_{};
    std::array<QLineEdit*, 7> edits_{};
    QWidget* extra_ = nullptr;
    HeadedReport report_;
};

} // namespace quorel::desc
