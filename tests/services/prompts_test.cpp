// Whole numbers typed by the user: into a dialog field, and counts into an input box asked again,
// showing what was typed, until a whole number in range comes or the box is cancelled.
#include "services/prompts.h"

#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorel {
namespace {

TEST(AskCount, AsksAgainUntilAWholeNumberInRange) {
    const QString range = "Fora de faixa";
    const auto notWhole = [](const char* typed) {
        return QString("Número inválido em \"Contagem\": \"%1\".\nDigite um número inteiro.").arg(typed);
    };
    struct Row {
        int min, max;
        std::vector<std::optional<QString>> typed;
        std::optional<int> got;
        QStringList messages;
    };
    const Row rows[] = {
        {1, 10, {" 7 "}, 7, {}},
        {0, 10, {"0"}, 0, {}},
        // Whole numbers outside the range, however many digits they have, are out of range.
        {1, 10, {"0", "-3", "11", "99999999999999999999", "+10"}, 10, {range, range, range, range}},
        {1, 10, {"7.5", "sete", "", "-", std::nullopt}, std::nullopt, {notWhole("7.5"), notWhole("sete"), notWhole(""), notWhole("-")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.front().value_or("cancel").toStdString());
        test::ScopedPrompts asked;
        asked.inputs.assign(row.typed.begin(), row.typed.end());
        EXPECT_EQ(askCount("Contagem", "quantos?", row.max, range, row.min), row.got);
        QStringList shown, boxes;
        for (const test::Asked& a : asked.asked) (a.kind == "input" ? boxes : shown) << (a.kind == "input" ? a.shown : a.text);
        EXPECT_EQ(shown, row.messages);
        // Each box after the first holds the answer it refused.
        ASSERT_EQ(boxes.size(), static_cast<qsizetype>(row.typed.size()));
        for (std::size_t i = 1; i < row.typed.size(); ++i) EXPECT_EQ(boxes[static_cast<qsizetype>(i)], *row.typed[i - 1]);
    }
}

// A whole number typed into a dialog field: blanks around it allowed; anything else is said,
// naming the field and what was typed.
TEST(TypedWholeNumber, ReadsAWholeNumberOrSaysWhyNot) {
    struct Row {
        const char* typed;
        std::optional<int> got;
    };
    const Row rows[] = {{" 12 ", 12}, {"-3", -3}, {"+0", 0}, {"1,5", std::nullopt}, {"12a", std::nullopt},
                        {"", std::nullopt}, {"2147483648", std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        test::ScopedPrompts asked;
        EXPECT_EQ(typedWholeNumber(row.typed, "Casas"), row.got);
        EXPECT_EQ(asked.messages(),
                  row.got ? QStringList{} : QStringList{invalidWholeNumberMessage(row.typed, "Casas")});
    }
}

} // namespace
} // namespace quorel
