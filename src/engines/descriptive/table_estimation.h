#pragma once
// Estimation from the data table: confidence intervals of the mean, variance, standard
// deviation, coefficient of variation, skewness and kurtosis of a numeric field, and the
// difference of two means of a field split by a two-level classification field.
#include "engines/descriptive/summary_statistics.h"

#include <optional>

namespace quorel {
class DataTable;
}

namespace quorel::desc {

// The significance level typed for the one-sample estimates: 0.05 unless it parses within (0, 1].
long double estimationAlpha(const std::string& text);

// The values of a field over all records in table order. Missing values, and texts that do not
// read as numbers, are left out.
std::vector<long double> fieldValues(const DataTable& t, int field);

// Appends the heading, the six interval blocks of the field's values and the closing rule.
// With fewer than two values the warning "O valor deve n ser > 1" is returned and nothing written.
Outcome estimateParameters(const DataTable& t, int field, const std::string& alphaText, ReportSink& out);

// Splits field by the two levels of classField, appends the lines of the two populations and hands
// the samples' summary statistics, as the entry window's seven texts, to the difference-of-means
// interval. handedOver receives those texts when the samples were formed.
Outcome estimateDifferenceOfMeans(const DataTable& t, int classField, int field, const std::string& alphaText,
                                  ReportSink& out, std::optional<EditTexts>* handedOver = nullptr);

} // namespace quorel::desc
