#pragma once
// Confidence intervals from typed summary statistics: a mean, a proportion (eight methods), a
// variance, a standard deviation, a coefficient of variation and the difference of two means.
#include "engines/descriptive/summary_statistics.h"

namespace quorel::desc {

enum class EstimatedParameter { Mean, Proportion, Variance, StdDev, CV, DiffMeans };

// The heading the entry window writes for a parameter ("Estimação de médias", ...).
std::string estimationHeading(EstimatedParameter p);
// The labels of the edits shown for a parameter, first edit first.
std::vector<std::string> estimationEditLabels(EstimatedParameter p);

// Validates the edits (Ed_par1 .. Ed_par7) and appends the interval blocks of the parameter.
// Invalid input (a negative variance or standard deviation among it) gives the messages to show
// and appends nothing; for a difference of means one message gives every reason, a line each.
Outcome estimateFromSummary(EstimatedParameter p, const EditTexts& edits, ReportSink& out);

} // namespace quorel::desc
