#pragma once
// What the windows of the typed sample, the estimation and the hypothesis tests share: the report
// they write to, small control helpers, and the entry window of seven labelled edits into which
// summary statistics are typed.
#include "descriptive/summary_statistics.h"

#include <QDialog>
#include <array>
#include <functional>
#include <tuple>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// The report these windows append to: the roads' report (roadReport) unless a test installed its own.
ReportSink& formReport();
// Installs sink (not owned) as the report; nullptr restores the roads' report.
void setFormReport(ReportSink* sink);

// Gives w its control name and returns it.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption);
// Runs handler inside the command guard whenever the button is clicked.
void onClick(QAbstractButton* button, std::function<void()> handler);
// Shows the messages of an outcome as information boxes, in order.
void showMessages(const Outcome& o);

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
    // Clears the report and writes the heading.
    void startReport(const std::string& heading);
    virtual void FormActivate() = 0;
    void showEvent(QShowEvent* event) override;
    // The area above the buttons, for extra controls.
    QWidget* extraArea() const { return extra_; }

private:
    std::array<QLabel*, 7> labels_{};
    std::array<QLineEdit*, 7> edits_{};
    QWidget* extra_ = nullptr;
};

} // namespace quorel::desc
