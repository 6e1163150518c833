/*
 * Builds the analysis-of-variance tables and drives a whole run. The outer Executa_Anava copies
 * the factor fields into a TableStore while reporting row progress, then wraps everything in an
 * AnovaRun for the inner Executa_Anava. For each response v and analysis t, the inner one calls
 * Totais_Resposta, SQ_Modelo and SQ_Residuo, then Quadro_Anava, then Executa_Opcoes on every
 * non-error line. Quadro_Anava is Calcula_Quadro, which fills a QuadroAnava and writes Fc, Pr and
 * CV back into the shared AnovaState, followed by Texto_Quadro, which formats it as fixed-width
 * CRLF text. Analyses that cannot be done are collected and listed at the end.
 */
#include "anova/anova_table.h"

#include "anova/anova_state.h"
#include "anova/line_tests.h"
#include "anova/means_tests.h"
#include "anova/progress_rows.h"
#include "anova/sums_of_squares.h"
#include "anova/table_store.h"
#include "numerics/chi2_f.h"
#include "numerics/doubled_extended.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/prompts.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>

namespace quorel::anova {

namespace {

const char* const kCRLF = "\r\n";
// The 80-dash rule that bounds every block of the report.
const std::string kRule(80, '-');

// Indexed by transformation code 0 to 5; every caller checks that range and prints an empty label
// for any other code.
const char* const kTransfLabels[] = {
    "Variável sem transformação ( Y )",
    "Raiz quadrada - SQRT ( Y )",
    "Raiz quadrada de Y + 0.5 - SQRT ( Y + 0.5 )",
    "Raiz quadrada de Y + 1.0 - SQRT ( Y + 1.0 )",
    "Logarítmo base 10 de Y  - Log10 ( Y )",
    "Logarítmo neperiano de Y  - Ln( Y )",
};

// The first n characters of a UTF-8 text; sets cut when the text was longer.
std::string firstChars(const std::string& s, std::size_t n, bool& cut) {
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so the cut falls just
    // before a lead byte and never splits a character: "Ação" with n = 2 gives "Aç" and sets cut.
    // cut is only ever set, never cleared, so it gathers over calls.
    std::size_t chars = 0;
    for (std::size_t b = 0; b < s.size(); ++b) {
        if ((static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) continue;
        if (chars == n) {
            cut = true;
            return s.substr(0, b);
        }
        ++chars;
    }
    return s;
}

// Model lines are numbered from 1; at() throws std::out_of_range when i is outside
// 1..lines.size().
const std::string& lineOf(const AnovaState& st, int i) { return st.lines.at(static_cast<std::size_t>(i - 1)); }

// A cancellation is rethrown so the whole run stops; any other std::exception becomes one message,
// and the caller goes on with its next step.
void messageOnFailure(AnovaRun& run, const std::function<void()>& step) {
    try {
        step();
    } catch (const OperationCancelled&) {
        throw;   // the user stopped the analysis: nothing more is run
    } catch (const std::exception&) {
        run.msg.showMessage(QString::fromUtf8("Arquivo com prováveis campos em branco!"));
    }
}

// Name of error stratum s as the table prints it.
std::string nomeErro(int numErros, int s) { return numErros < 2 ? std::string("erro") : "erro " + std::to_string(s); }

// Why line i, with no degrees of freedom, cannot be tested.
std::string semGraus(const AnovaRun& run, int i) {
    // Reasons are tried in order: a crossed factor of the line's term with a single level, then
    // (unbalanced data only) a line whose nominal df is positive but whose sequential fit left
    // none, then the generic reason. termos is indexed from 0 and glNominal from 1.
    if (run.celulas && static_cast<std::size_t>(i - 1) < run.termos.size()) {
        for (int f : run.termos[static_cast<std::size_t>(i - 1)].cruzados)
            if (run.celulas->niveis[static_cast<std::size_t>(f)] == 1)
                return "o fator " + run.tab.fieldName(run.celulas->fatores[static_cast<std::size_t>(f)]) + " tem um só nível";
    }
    if (run.desbalanceado && static_cast<std::size_t>(i) < run.glNominal.size() && run.glNominal[static_cast<std::size_t>(i)] > 0)
        return "a FV está confundida com as FV anteriores";
    return "a FV não tem graus de liberdade";
}

// The level combinations of line i's factors, from the cells.
std::vector<GrupoQuadro> gruposDaLinha(const AnovaRun& run, int i) {
    // Empty when the run has no cells. Names of the line that are not cell factors (posicao < 0)
    // are skipped. Group means are held as differences from cel.referencia, which is added back
    // here.
    std::vector<GrupoQuadro> grupos;
    if (!run.celulas) return grupos;
    const Celulas& cel = *run.celulas;
    std::vector<int> pos;
    for (const std::string& nome : Nomes_Termo(lineOf(run.st, i))) {
        const int p = cel.posicao(run.tab.fieldIndex(nome));
        if (p >= 0) pos.push_back(p);
    }
    const GruposCelulas g = Agrupa_Celulas(cel, pos);
    for (std::size_t k = 0; k < g.size(); ++k) {
        GrupoQuadro q;
        for (std::size_t j = 0; j < pos.size(); ++j)
            q.niveis.push_back(Nome_Nivel(run.tab, cel.fatores[static_cast<std::size_t>(pos[j])], g.nivelDe(k, j)));
        q.n = g.n[k];
        q.media = cel.referencia + g.media[k];
        grupos.push_back(std::move(q));
    }
    return grupos;
}

// Once per run: the text factors of the model whose different levels print alike (the report
// cuts level names to 30 bytes).
std::string avisoNomesCortados(const AnovaRun& run) {
    std::string s;
    std::vector<int> vistos;
    for (int i = 1; i < run.st.Num_FV; ++i)
        for (const std::string& nome : Nomes_Termo(lineOf(run.st, i))) {
            const int f = run.tab.fieldIndex(nome);
            if (f < 0 || run.tab.kind(f) != CellText || std::find(vistos.begin(), vistos.end(), f) != vistos.end()) continue;
            vistos.push_back(f);
            std::vector<std::string> cortados;
            for (std::uint32_t k = 0; k < run.tab.levelCount(f); ++k) cortados.push_back(Nome_Nivel(run.tab, f, k));
            std::sort(cortados.begin(), cortados.end());
            if (std::adjacent_find(cortados.begin(), cortados.end()) == cortados.end()) continue;
            s += "Aviso: " + nome + " tem níveis distintos com os mesmos 30 primeiros bytes;" + kCRLF;
            s += std::string("eles são analisados em separado, mas impressos com o mesmo nome.") + kCRLF + kCRLF;
        }
    return s;
}

} // namespace

// True when any non-zero value lies outside [1e-6, 1e9]: for example, 5e-7 or 2e9 turns it on,
// while zeros never do.
bool Notacao_Cientifica(const std::vector<long double>& valores) {
    for (long double v : valores)
        if (v != 0 && !(std::fabs(v) >= 1e-6L && std::fabs(v) <= 1e9L)) return true;
    return false;
}

// One notation is chosen for the whole table so its columns line up; the fixed notation uses 6
// decimals.
std::string Formata_SQ(long double v, int w, bool cientifica) { return cientifica ? fmtSci(v, w) : fmtFixed(v, w, 6); }

QuadroAnava Calcula_Quadro(AnovaRun& run, int v, int t) {
    AnovaState& st = run.st;
    const int L = st.Num_FV;
    const auto kind = [&](int i) { return st.Tipo_FV[static_cast<std::size_t>(i)]; };
    auto& Q = st.Q_Anava;

    QuadroAnava qa;
    qa.resposta = st.responses.at(static_cast<std::size_t>(v - 1));
    // Analysis 1 is untransformed (code 0); for t >= 2 the code is read from Transf_Var[v][t - 1],
    // because slot 0 holds the count of transformations.
    qa.transformacao = t <= 1 ? 0 : st.Transf_Var[static_cast<std::size_t>(v)][static_cast<std::size_t>(t - 1)];
    qa.numErros = st.Num_Erros;
    qa.GL_Total = st.GL_Total;
    qa.SQ_Total = st.SQ_Total;
    qa.Media_Geral = st.Media_Geral;
    if (run.celulas) {
        // The general mean as the data's first response plus the mean of the differences from it:
        // far from zero it has more decimals than one long double holds.
        DoubledExtended media(run.celulas->referencia);
        media += run.celulas->mediaGeral;
        // Only the low part is kept; Texto_Quadro prints it together with Media_Geral through
        // fmtColumnSum.
        qa.Media_Geral_Resto = media.lo;
    }
    qa.N_Obs = st.N_Obs;
    qa.desbalanceado = run.desbalanceado;
    qa.contagensDesiguais = run.contagensDesiguais;
    // Both arrays are sized L + 1 so they are indexed 1..L like the lines. They are reset on every
    // call and stay empty for lines that were tested.
    run.motivoLinha.assign(static_cast<std::size_t>(std::max(L, 0)) + 1, std::string());
    run.motivoErro.assign(static_cast<std::size_t>(std::max(L, 0)) + 1, std::string());

    int stratum = 0;
    for (int i = 1; i <= L; ++i) {
        Var_Q_Anava& q = Q[static_cast<std::size_t>(i)];
        LinhaQuadro lq;
        lq.linha = i;
        lq.texto = i < L ? lineOf(st, i) : std::string("Fim");
        lq.erro = kind(i) == KindError;
        // Error lines carry no test; their strata are numbered 1, 2, … in table order.
        if (lq.erro) {
            lq.estrato = ++stratum;
            lq.q = q;
            qa.linhas.push_back(std::move(lq));
            continue;
        }
        int j = i;
        while (j < L && kind(j) != KindError) ++j;
        lq.denominador = j;
        int s = 0;
        // s counts the error lines up to and including the denominator, which gives the
        // denominator's stratum number for the messages.
        for (int e = 1; e <= j; ++e) s += kind(e) == KindError;
        const Var_Q_Anava& d = Q[static_cast<std::size_t>(j)];
        const std::string erro = nomeErro(st.Num_Erros, s);
        // Reasons are checked in order: the line's own df, then the denominator's df, then its
        // mean square. The form !(d.QM > 0) also rejects a NaN.
        if (q.GL < 1) {
            lq.semTeste = run.motivoLinha[static_cast<std::size_t>(i)] = semGraus(run, i);
        } else if (d.GL < 1) {
            lq.semTeste = run.motivoErro[static_cast<std::size_t>(i)] = "o " + erro + " não tem graus de liberdade";
        } else if (!(d.QM > 0)) {
            lq.semTeste = run.motivoErro[static_cast<std::size_t>(i)] = "o quadrado médio do " + erro + " é zero";
        }
        if (lq.semTeste.empty()) {
            lq.testada = true;
            // q is a reference into st.Q_Anava, so Fc and Pr are stored in the shared state as
            // well as in the table.
            q.Fc = q.QM / d.QM;
            // A null F is taken as 1e-11 for its probability.
            const long double fc = q.Fc <= 0 ? 1e-11L : q.Fc;
            // The upper tail is 1 minus apf below Fc = 100, and 1 minus apf_pp from 100 up. A
            // negative result is replaced by 1e-6.
            q.Pr = fc >= 100 ? 1 - apf_pp(fc, q.GL, d.GL) : 1 - apf(fc, q.GL, d.GL);
            if (q.Pr < 0) q.Pr = 1e-6L;
        } else {
            // Untested lines keep Fc 0 and Pr 1, and these values are also written to the shared
            // state.
            q.Fc = 0;
            q.Pr = 1;
        }
        lq.q = q;
        lq.grupos = gruposDaLinha(run, i);
        qa.linhas.push_back(std::move(lq));
    }

    stratum = 0;
    for (int e = 1; e <= L && stratum < st.Num_Erros; ++e) {
        if (kind(e) != KindError) continue;
        ++stratum;
        const Var_Q_Anava& q = Q[static_cast<std::size_t>(e)];
        // CV = 100·sqrt(QM)/mean: QM 4 with mean 50 gives 4%. st.CV is left holding the last
        // stratum's value, and a stratum with no df prints "-".
        st.CV = (q.QM <= 0 || st.Media_Geral == 0) ? 0.0L : 100 * std::sqrt(q.QM) / st.Media_Geral;
        qa.CV.push_back(q.GL < 1 ? std::nullopt : std::optional<long double>(st.CV));
    }
    return qa;
}

std::string Texto_Quadro(const QuadroAnava& qa) {
    const int code = qa.transformacao;
    std::string s;
    s += kRule + kCRLF + kCRLF;
    s += " Variável analisada: " + qa.resposta + kCRLF + kCRLF;
    s += std::string(" Opção de transformação: ") + (code >= 0 && code <= 5 ? kTransfLabels[code] : "") + kCRLF + kCRLF;
    s += kRule + kCRLF + kCRLF + kCRLF;
    s += std::string(21, ' ') + "TABELA DE ANÁLISE DE VARIÂNCIA" + kCRLF + kCRLF + kCRLF;
    s += kRule + kCRLF;
    s += padRight("FV", 20) + " " + "  GL" + " " + padLeft("SQ", 18) + " " + padLeft("QM", 17) + " " +
         padLeft("Fc", 10) + " " + " Pr>Fc" + kCRLF;
    s += kRule + kCRLF;

    // The notation is chosen from the total SQ, every SQ, and only the QMs that are printed, which
    // are those with df >= 1.
    std::vector<long double> sq{qa.SQ_Total};
    for (const LinhaQuadro& l : qa.linhas) {
        sq.push_back(l.q.SQ);
        if (l.q.GL >= 1) sq.push_back(l.q.QM);
    }
    const bool cientifica = Notacao_Cientifica(sq);
    const auto fmtSQ = [cientifica](long double v, int w) { return Formata_SQ(v, w, cientifica); };

    // cut becomes true when any line's text exceeds 20 characters; a numbered key of the full
    // texts is then appended after the table.
    bool cut = false;
    std::string notas;
    for (const LinhaQuadro& l : qa.linhas) {
        const Var_Q_Anava& q = l.q;
        // A single error line prints as "erro  "; with several strata each prints as "erro N".
        const std::string name = l.erro ? (qa.numErros < 2 ? std::string("erro  ") : "erro " + std::to_string(l.estrato))
                                        : firstChars(l.texto, 20, cut);
        s += padRight(name, 20) + " " + fmtInt(q.GL, 4) + " " + fmtSQ(q.SQ, 18) + " " + (q.GL < 1 ? padLeft("-", 17) : fmtSQ(q.QM, 17));
        if (!l.erro) {
            // Fc is printed with 3 decimals up to 1e7 and in scientific notation above that, so it
            // fits 10 columns.
            if (l.testada) s += " " + (q.Fc <= 1e7L ? fmtFixed(q.Fc, 10, 3) : fmtSci(q.Fc, 10)) + " " + fmtFixed(q.Pr, 5, 4);
            else s += " " + padLeft("-", 10) + " " + padLeft("-", 5);
            if (!l.semTeste.empty()) notas += "Obs. Sem teste F para " + l.texto + ": " + l.semTeste + "." + kCRLF;
        }
        s += kCRLF;
    }

    s += kRule + kCRLF;
    s += padRight("Total corrigido", 20) + " " + fmtInt(qa.GL_Total, 4) + " " + fmtSQ(qa.SQ_Total, 18) + kCRLF;
    s += kRule + kCRLF;
    for (std::size_t e = 0; e < qa.CV.size(); ++e) {
        s += (qa.numErros < 2 ? std::string("CV  (%) = ") : "CV " + std::to_string(e + 1) + " (%) = ") +
             (qa.CV[e] ? fmtFixed(*qa.CV[e], 18, 2) : padLeft("-", 18)) + kCRLF;
    }
    s += "Média geral: " + fmtColumnSum(qa.Media_Geral, qa.Media_Geral_Resto, 18, 7) + "      Número de observações: " + fmtFixed(qa.N_Obs, 12, 0) + kCRLF;
    s += kRule + kCRLF;
    // The notice on sequential sums of squares goes before the per-line notes.
    if (qa.desbalanceado)
        notas = (qa.contagensDesiguais ? std::string("Obs. Nem todas as combinações dos níveis dos fatores do modelo têm o mesmo") + kCRLF +
                                             "     número de observações: somas de quadrados seqüenciais, na ordem das FV."
                                       : std::string("Obs. Há FV do modelo com efeitos em comum: somas de quadrados seqüenciais,") + kCRLF +
                                             "     na ordem das FV.") +
                kCRLF + notas;
    if (!notas.empty()) s += notas + kRule + kCRLF;
    s += kCRLF;
    if (cut) {
        s += std::string("Obs. Codificações usadas para as FV do quadro de ANAVA") + kCRLF + kRule + kCRLF;
        // The key lists every line, error lines and "Fim" included, numbered as in the model.
        for (const LinhaQuadro& l : qa.linhas) s += std::to_string(l.linha) + ": " + l.texto + kCRLF;
        s += kRule + kCRLF + kCRLF + kCRLF + kCRLF;
    }
    s += std::string(kCRLF) + kCRLF + kCRLF;
    return s;
}

void Quadro_Anava(AnovaRun& run, int v, int t) { run.out.append(Texto_Quadro(Calcula_Quadro(run, v, t))); }

// Misspelled model names set Abandona in Confere_FV; they are shown in one message and nothing is
// analysed.
void Executa_Anava(AnovaRun& run) {
    AnovaState& st = run.st;
    const std::vector<std::string> erradas = Confere_FV(run);
    if (st.Abandona) {
        run.msg.showMessage(QString::fromStdString(Mensagem_Nomes_Errados(erradas)));
        return;
    }
    // The warning about level names printing alike is written once, before all the tables.
    if (const std::string aviso = avisoNomesCortados(run); !aviso.empty()) run.out.append(aviso);
    // The analyses that could not be done, each with why: listed at the end of the report of those
    // that were (where none was, the messages have said why).
    std::vector<std::string> naoFeitas;
    int feitas = 0;
    // Newlines in the reason become spaces so each entry stays on one line of the closing list.
    const auto naoFeita = [&](int v, int t, std::string motivo) {
        const int code = t <= 1 ? 0 : st.Transf_Var[static_cast<std::size_t>(v)][static_cast<std::size_t>(t - 1)];
        std::replace(motivo.begin(), motivo.end(), '\n', ' ');
        naoFeitas.push_back(" " + st.responses.at(static_cast<std::size_t>(v - 1)) + ", " +
                            (code >= 0 && code <= 5 ? kTransfLabels[code] : "") + ": " + motivo);
    };
    for (int v = 1; v <= st.Num_Var; ++v) {
        // Transf_Var[v][0] holds the number of transformations chosen, so 2 transformations give t
        // = 1 (raw), 2 and 3.
        const int analyses = st.Transf_Var[static_cast<std::size_t>(v)][0] + 1;
        for (int t = 1; t <= analyses; ++t) {
            // Each analysis on its own: one whose transformation met a value outside its domain
            // leaves the next ones of the response to run.
            st.Abandona = false;
            {
                // The pass over the rows and the fits on the cells; the tests after them may ask
                // the user for contrasts, so they stand outside the progress.
                ProgressoLinhas progresso("Calculando a análise de variância", run.tab.rowCount());
                // The Solta destructor clears run.progresso when the block is left by any path,
                // continue or exception included, so the run never keeps a pointer to the
                // destroyed progress.
                run.progresso = &progresso;
                struct Solta {
                    AnovaRun& r;
                    ~Solta() { r.progresso = nullptr; }
                } solta{run};
                Totais_Resposta(run, v, t);
                // A transformation outside its domain, or no observation at all: already said, no table.
                if (st.Abandona) {
                    naoFeita(v, t, "a variável tem valores fora do domínio da transformação.");
                    continue;
                }
                if (st.N_Obs == 0) {
                    naoFeita(v, t, "a variável não tem observações.");
                    continue;
                }
                SQ_Modelo(run, v, t);
            }
            // A non-empty falhaMQ after the block ends this analysis with a message and an entry
            // in the closing list.
            if (!run.falhaMQ.empty()) {
                run.msg.showMessage(QString::fromStdString(run.falhaMQ));
                naoFeita(v, t, run.falhaMQ);
                continue;
            }
            SQ_Residuo(st);
            // The analysis counts as done before its table is written, so a table that fails with
            // a message still counts.
            ++feitas;
            messageOnFailure(run, [&] { Quadro_Anava(run, v, t); });
            // Each line's options run under their own guard, so one failing test does not stop the
            // tests of the other lines.
            for (int i = 1; i <= st.Num_FV; ++i)
                if (st.Tipo_FV[static_cast<std::size_t>(i)] != KindError)
                    messageOnFailure(run, [&] { Executa_Opcoes(run, v, t, i); });
        }
        // Cleared after each response, so a skipped last analysis does not leave Abandona set for
        // the caller.
        st.Abandona = false;
    }
    // The closing list appears only beside at least one table; when nothing ran, the messages have
    // already given the reasons.
    if (feitas > 0 && !naoFeitas.empty()) {
        std::string s = kRule + kCRLF + "Análises não feitas:" + kCRLF;
        for (const std::string& l : naoFeitas) s += l + kCRLF;
        run.out.append(s + kRule + kCRLF);
    }
}
void Executa_Anava(AnovaState& st, const DataTable& table, ReportSink& out, Prompts& msg) {
    TableStore store;
    {
        // Progress in rows read: one pass for each factor column.
        std::vector<std::string> nomes;
        for (int i = 1; i < st.Num_FV && i <= static_cast<int>(st.lines.size()); ++i)
            for (const std::string& n : Nomes_Termo(lineOf(st, i)))
                if (table.fieldIndex(QString::fromStdString(n)) >= 0 && std::find(nomes.begin(), nomes.end(), n) == nomes.end()) nomes.push_back(n);
        // Total progress = factor count × record count; for example, 3 factors over 1000 records
        // give 3000 steps.
        ProgressoLinhas progresso("Lendo os dados da análise de variância", static_cast<std::int64_t>(nomes.size()) * table.recordCount());
        // Nothing runs when Grava_Tab1 fails or abandons; store lives only for this call and is
        // handed to the run below.
        if (!Grava_Tab1(st, table, msg, store, &progresso) || st.Abandona) return;
    }
    AnovaRun run(st, store, out, msg);
    Executa_Anava(run);
}

} // namespace quorel::anova
