#pragma once
// Two-sided hypothesis tests from typed summary statistics: a mean (t), a proportion (normal
// approximation), a variance (chi-square) and the difference of two means (F test of the
// variances, then t tests with pooled and with unequal variances).
#include "engines/descriptive/summary_statistics.h"

namespace quorel::desc {

enum class TestedParameter { Mean, Proportion, Variance, DiffMeans };

// The heading the entry window writes ("Hipóteses sobre médias", ...).
std::string testHeading(TestedParameter p);
// The caption of the label of the value under H0.
std::string hypothesisLabel(TestedParameter p);
// The labels of the edits P1 .. P7 shown for a parameter, first edit first.
std::vector<std::string> testEditLabels(TestedParameter p);

// Validates the edits (P1 .. P7) and the value under H0, and appends the test.
Outcome testFromSummary(TestedParameter p, const EditTexts& edits, const std::string& h0, ReportSink& out);

} // namespace quorel::desc
