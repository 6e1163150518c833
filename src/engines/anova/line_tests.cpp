#include "engines/anova/line_tests.h"

#include "engines/anova/breakdowns.h"
#include "engines/anova/contrasts.h"
#include "engines/anova/level_regression.h"
#include "engines/anova/means_tests.h"
#include "engines/anova/sums_of_squares.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "services/prompts.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <string>

namespace quorel::anova {

void Executa_Opcoes(AnovaRun& run, int v, int t, int i) {
    AnovaState& st = run.st;
    if (i < 1 || i > kMaxLines) return;
    const auto li = static_cast<std::size_t>(i);
    const int testes = std::min<int>(st.Opcao_FV[li][0], kMaxTests);
    for (int k = 1; k <= testes; ++k) {
        // No test on a line without degrees of freedom, nor against an error line that cannot
        // be a denominator (a complex error term is judged by itself).
        std::string motivo;
        if (li < run.motivoLinha.size()) motivo = run.motivoLinha[li];
        // A line that lost its degrees of freedom to the lines above may keep slices of its own:
        // its breakdown tests those.
        if (!motivo.empty() && (st.Tipo_FV[li] == KindInteraction || st.Tipo_FV[li] == KindNested) && Desdobramento_Estimavel(run, i, k))
            motivo.clear();
        if (motivo.empty() && li < run.motivoErro.size() && !st.V_Complexa[li][static_cast<std::size_t>(k)].Usa_VC)
            motivo = run.motivoErro[li];
        if (!motivo.empty()) {
            if (st.Opcao_FV[li][static_cast<std::size_t>(k)] != TestNone || st.Tipo_FV[li] != KindMain)
                run.out.append("Obs. O teste " + std::to_string(k) + " da FV " + st.lines.at(li - 1) + " não foi feito: " + motivo +
                               ".\r\n\r\n\r\n");
            continue;
        }
        if (st.Tipo_FV[li] == KindMain) {
            try {
                const int codigo = st.Opcao_FV[li][static_cast<std::size_t>(k)];
                if (codigo == TestRegression)
                    Regressao_Medias_FV(run, i, k);
                else if (codigo == TestContrasts)
                    Contrastes_Medias_FV(run, v, i, k);
                else
                    Medias_FV(run, v, t, i, k);
            } catch (const OperationCancelled&) {
                throw;
            } catch (const std::exception&) {
                run.msg.showMessage(QString::fromUtf8("Algum problema foi detectado com os seus dados!\n"
                                                      "Isso pode causar erros (somas de quadrados negativas), na ANAVA!"));
            }
        } else if (st.Tipo_FV[li] == KindInteraction || st.Tipo_FV[li] == KindNested) {
            // A failure of a breakdown reaches the driver and ends the tests of the line.
            Desdobra_FV(run, v, t, i, k);
        }
        // Error lines run nothing.
    }
}

} // namespace quorel::anova
