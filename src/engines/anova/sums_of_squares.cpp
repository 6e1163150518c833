#include "engines/anova/sums_of_squares.h"

#include "numerics/report_format.h"
#include "services/command_guard.h"
#include "services/prompts.h"

#include <algorithm>
#include <cmath>

namespace quorel::anova {

namespace {

// Line i counts from 1 into st.lines; outside 1..lines.size() the empty static string is returned,
// so callers may look past the end.
const std::string& lineText(const AnovaState& st, int i) {
    static const std::string none;
    return i >= 1 && i <= static_cast<int>(st.lines.size()) ? st.lines[static_cast<std::size_t>(i - 1)] : none;
}

bool isErrorText(const std::string& line) { return line.find("erro=") != std::string::npos; }

// The text of a line's term: an error line without its first five characters.
std::string termText(const std::string& line) { return isErrorText(line) ? line.substr(std::min<std::size_t>(5, line.size())) : line; }

// Cuts a text at '*', '(' and ')'; names after the first '(' are flagged.
void cutNames(const std::string& text, std::vector<std::string>& names, std::vector<std::string>* afterParen) {
    // Names are kept once each in order of first appearance; inParen is never cleared, so ')' ends
    // a name but not the flagging, and in "a(b)c" both b and c are flagged.
    std::string cur;
    bool inParen = false;
    auto flush = [&] {
        if (cur.empty()) return;
        if (std::find(names.begin(), names.end(), cur) == names.end()) names.push_back(cur);
        // A name is flagged even when it was already in names, so afterParen may repeat one;
        // sqNestedLine removes such repeats.
        if (inParen && afterParen) afterParen->push_back(cur);
        cur.clear();
    };
    for (char ch : text) {
        if (ch == '*' || ch == '(' || ch == ')') {
            flush();
            if (ch == '(') inParen = true;
        } else {
            cur += ch;
        }
    }
    flush();
}

// Keeps only the names that are fields; sets Abandona for the others.
void keepFields(AnovaRun& run, std::vector<std::string>& names) {
    // Dropped names are not reported here; Abandona only tells the caller that a line named
    // something that is not a field.
    std::vector<std::string> kept;
    for (auto& n : names) {
        if (run.tab.fieldIndex(n) < 0) run.st.Abandona = true;
        else kept.push_back(std::move(n));
    }
    names = std::move(kept);
}

std::vector<int> columnsOf(const AnovaRun& run, const std::vector<std::string>& names) {
    std::vector<int> cols;
    cols.reserve(names.size());
    for (const auto& n : names) {
        const int c = run.tab.fieldIndex(n);
        if (c < 0) throw CommandError("Fonte de variação não encontrada no arquivo: " + n);
        cols.push_back(c);
    }
    return cols;
}

// Positions among the cells' factors of a list of fields.
std::vector<int> posicoesDe(const AnovaRun& run, const std::vector<int>& cols) {
    // run.celulas is set only by a successful Totais_Resposta; it is reset when the response
    // cannot be summed, so every sum asked after that fails here.
    if (!run.celulas) throw CommandError("Somas de quadrados pedidas antes dos totais da resposta.");
    std::vector<int> pos;
    for (int c : cols) {
        const int p = run.celulas->posicao(c);
        if (p < 0) throw CommandError("Fonte de variação fora do modelo: " + run.tab.fieldName(c));
        pos.push_back(p);
    }
    return pos;
}

long double sqGroups(AnovaRun& run, const std::vector<int>& cols, std::int32_t& groups) {
    // The memo key is only the column list, which is why Totais_Resposta clears the memo whenever
    // the response or transformation changes.
    if (auto it = run.memo.find(cols); it != run.memo.end()) {
        groups = it->second.second;
        return it->second.first;
    }
    const GruposCelulas g = Agrupa_Celulas(*run.celulas, posicoesDe(run, cols));
    const long double ss = g.sqEntre(run.celulas->mediaGeral);
    groups = static_cast<std::int32_t>(g.size());
    run.memo.emplace(cols, std::make_pair(ss, groups));
    return ss;
}

// Key of a nested sum of squares in the memo: nesting columns, a separator, all columns.
std::vector<int> nestedMemoKey(const std::vector<int>& outer, const std::vector<int>& all) {
    std::vector<int> key(outer);
    // Field indices are never negative, so -1 keeps a nested key from ever matching the key of a
    // plain grouping or of another split of the same columns.
    key.push_back(-1);
    key.insert(key.end(), all.begin(), all.end());
    return key;
}

// Sum of squares of the groups of `all` about the means of their blocks (the groups of `outer`,
// which lead `all`), and its degrees of freedom: groups less blocks.
long double sqNested(AnovaRun& run, const std::vector<int>& outer, const std::vector<int>& all, std::int32_t& gl) {
    const std::vector<int> memoKey = nestedMemoKey(outer, all);
    if (auto it = run.memo.find(memoKey); it != run.memo.end()) {
        gl = it->second.second;
        return it->second.first;
    }
    const Celulas& cel = *run.celulas;
    const GruposCelulas blocos = Agrupa_Celulas(cel, posicoesDe(run, outer));
    const GruposCelulas grupos = Agrupa_Celulas(cel, posicoesDe(run, all));
    // Each group of `all` lies inside one block because the outer columns lead it, so the block of
    // any of its cells serves; the last cell seen sets it.
    std::vector<std::uint32_t> blocoDe(grupos.size(), 0);
    for (std::size_t c = 0; c < cel.size(); ++c) blocoDe[grupos.deCelula[c]] = blocos.deCelula[c];
    long double ss = 0;
    for (std::size_t g = 0; g < grupos.size(); ++g) {
        const long double d = grupos.media[g] - blocos.media[blocoDe[g]];
        ss += grupos.n[g] * d * d;
    }
    // Example: factor b nested in a, with 3 levels of a and 4 of b within each, gives 12 groups
    // less 3 blocks, 9 degrees of freedom.
    gl = static_cast<std::int32_t>(grupos.size()) - static_cast<std::int32_t>(blocos.size());
    run.memo.emplace(memoKey, std::make_pair(ss, gl));
    return ss;
}

long double binomial(int m, int k) {
    long double c = 1;
    // The running product stays a whole number at each step in exact arithmetic; rounding removes
    // the drift of the divisions, e.g. m=4, k=2 goes 3, then 3*4/2 = 6.
    for (int i = 1; i <= k; ++i) c = c * (m - k + i) / i;
    return std::round(c);
}

// Starts Comb_FV so that the first Proxima_Comb gives 1..k.
void startComb(AnovaState& st, int k) {
    // Comb_FV must hold at least k+1 entries. For k=1 this leaves Comb_FV[1] = 0, which
    // Proxima_Comb raises to 1.
    for (int i = 1; i < k; ++i) st.Comb_FV[static_cast<std::size_t>(i)] = i;
    st.Comb_FV[static_cast<std::size_t>(k)] = k - 1;
}

void setQM(Var_Q_Anava& q) { q.QM = q.GL > 0 ? q.SQ / q.GL : 0.0L; }

// Inclusion-exclusion over the subsets of factors: for k = m - 1 down to 1 and every k-subset in
// lexicographic order, LB_Var := lead followed by the subset, and the subset's sum of squares and
// degrees of freedom (from sq) are added to q with a sign that starts negative and alternates
// with k.
template <typename SQ>
void addSubsets(AnovaRun& run, const std::vector<std::string>& lead, const std::vector<std::string>& factors,
                Var_Q_Anava& q, SQ sq) {
    const int m = static_cast<int>(factors.size());
    // For a*b*c (m=3): SQ(abc) - SQ(ab) - SQ(ac) - SQ(bc) + SQ(a) + SQ(b) + SQ(c); with 2 levels
    // each the degrees of freedom are 7 - 3*3 + 3*1 = 1.
    int sign = -1;
    for (int k = m - 1; k >= 1; --k) {
        startComb(run.st, k);
        const long double count = binomial(m, k);
        // The number of subsets comes from binomial, so the return value of Proxima_Comb is not
        // needed to stop.
        for (long double c = 0; c < count; ++c) {
            Proxima_Comb(run.st, m, k);
            // sq reads run.LB_Var, so it is rebuilt for each subset; on return LB_Var holds the
            // last subset, not the term.
            run.LB_Var = lead;
            for (int j = 1; j <= k; ++j)
                run.LB_Var.push_back(factors[static_cast<std::size_t>(run.st.Comb_FV[static_cast<std::size_t>(j)] - 1)]);
            std::int32_t df = 0;
            const long double s = sq(df);
            q.SQ += sign * s;
            q.GL += sign * df;
        }
        sign = -sign;
    }
    setQM(q);
}

void sqInteraction(AnovaRun& run, Var_Q_Anava& q) {
    // LB_var1 keeps the whole term because addSubsets overwrites LB_Var before each subset's sum.
    run.LB_var1 = run.LB_Var;
    std::int32_t groups = 0;
    q.SQ = SQ_Grupos(run, groups);
    q.GL = groups - 1;
    addSubsets(run, {}, run.LB_var1, q, [&](std::int32_t& df) {
        const long double s = SQ_Grupos(run, groups);
        df = groups - 1;
        return s;
    });
}

void sqNestedLine(AnovaRun& run, int i0, Var_Q_Anava& q) {
    // Fatores_Aninhados leaves every name in LB_Var and the parenthesised ones in LB_var2; those
    // are split here into nesting and nested names.
    Fatores_Aninhados(run, i0);
    run.LB_var1 = run.LB_Var;
    std::vector<std::string> nested;
    for (const auto& n : run.LB_var1)
        if (std::find(run.LB_var2.begin(), run.LB_var2.end(), n) == run.LB_var2.end()) nested.push_back(n);
    std::vector<std::string> outer;
    for (const auto& n : run.LB_var2)
        if (std::find(outer.begin(), outer.end(), n) == outer.end()) outer.push_back(n);
    run.LB_var2 = outer;
    // SQ_Aninhado takes the first LB_var2.size() columns of LB_Var as the blocks, so the nesting
    // fields must lead and LB_var2 must hold no repeats.
    run.LB_Var = outer;
    run.LB_Var.insert(run.LB_Var.end(), nested.begin(), nested.end());
    std::int32_t gl = 0;
    q.SQ = SQ_Aninhado(run, gl);
    q.GL = gl;
    // Only subsets of the nested names are subtracted, each still led by every nesting field; with
    // one nested name (b(a)) nothing is subtracted.
    addSubsets(run, outer, nested, q, [&](std::int32_t& df) { return SQ_Aninhado(run, df); });
}

// Field index of every factor of the model (every name of every line but the last that is a
// field), in order of first appearance.
std::vector<int> fatoresDoModelo(const AnovaRun& run) {
    std::vector<int> factors;
    // The last line is left out, as in Confere_FV and Fatores_FV, which never read line Num_FV
    // either.
    for (int i = 1; i < run.st.Num_FV; ++i)
        for (const auto& name : Nomes_Termo(lineText(run.st, i))) {
            const int f = run.tab.fieldIndex(name);
            if (f >= 0 && std::find(factors.begin(), factors.end(), f) == factors.end()) factors.push_back(f);
        }
    return factors;
}

} // namespace

void Fatores_Termo(const AnovaState& st, int i, std::vector<std::string>& cruzados, std::vector<std::string>& aninhadores) {
    cruzados.clear();
    aninhadores.clear();
    const std::string& line = lineText(st, i);
    // An error line takes the kind its own text shows after the "erro=" prefix.
    const std::uint8_t kind = st.Tipo_FV[static_cast<std::size_t>(i)] == KindError ? Tipo_Termo(line) : st.Tipo_FV[static_cast<std::size_t>(i)];
    // A main factor that is not an error line is the whole line text, with no cutting; an error
    // line of main kind still passes through termText to lose its prefix.
    if (kind == KindMain && st.Tipo_FV[static_cast<std::size_t>(i)] != KindError) {
        cruzados.push_back(line);
        return;
    }
    std::vector<std::string> todos;
    cutNames(termText(line), todos, kind == KindNested ? &aninhadores : nullptr);
    for (auto& n : todos)
        if (std::find(aninhadores.begin(), aninhadores.end(), n) == aninhadores.end()) cruzados.push_back(std::move(n));
}

std::vector<std::string> Nomes_Termo(const std::string& line) {
    std::vector<std::string> names;
    cutNames(termText(line), names, nullptr);
    return names;
}

std::uint8_t Tipo_Termo(const std::string& line) {
    const std::string term = termText(line);
    // '(' is looked for first, so "a*b(c)" is nested, not an interaction.
    if (term.find('(') != std::string::npos) return KindNested;
    if (term.find('*') != std::string::npos) return KindInteraction;
    return KindMain;
}

void Fatores_FV(AnovaRun& run, int i0) {
    run.LB_Var.clear();
    const int i = i0 + 1;
    // Line Num_FV and beyond leave LB_Var empty.
    if (i >= run.st.Num_FV) return;
    const std::string& line = lineText(run.st, i);
    if (run.st.Tipo_FV[static_cast<std::size_t>(i)] == KindMain) {
        if (run.tab.fieldIndex(line) >= 0) run.LB_Var.push_back(line);
        else run.st.Abandona = true;
        return;
    }
    cutNames(termText(line), run.LB_Var, nullptr);
    keepFields(run, run.LB_Var);
}

void Fatores_Aninhados(AnovaRun& run, int i0) {
    run.LB_Var.clear();
    run.LB_var2.clear();
    const int i = i0 + 1;
    const std::uint8_t kind = run.st.Tipo_FV[static_cast<std::size_t>(i)];
    // Only nested and error lines are cut; any other kind leaves both lists empty.
    if (kind != KindNested && kind != KindError) return;
    cutNames(termText(lineText(run.st, i)), run.LB_Var, &run.LB_var2);
    keepFields(run, run.LB_Var);
    keepFields(run, run.LB_var2);
}

std::vector<std::string> Confere_FV(AnovaRun& run) {
    std::vector<std::string> erradas;
    // Every name that is not a field sets Abandona and is listed once, whichever line it came
    // from.
    const auto errada = [&](const std::string& name) {
        run.st.Abandona = true;
        if (std::find(erradas.begin(), erradas.end(), name) == erradas.end()) erradas.push_back(name);
    };
    for (int i = 1; i < run.st.Num_FV; ++i) {
        const std::string& line = lineText(run.st, i);
        if (run.st.Tipo_FV[static_cast<std::size_t>(i)] == KindMain) {
            if (run.tab.fieldIndex(line) < 0) errada(line);
            continue;
        }
        for (const auto& name : Nomes_Termo(line))
            if (run.tab.fieldIndex(name) < 0) errada(name);
    }
    return erradas;
}

std::string Mensagem_Nomes_Errados(const std::vector<std::string>& nomes) {
    std::string s = "Fontes de variação com digitação errada, \nou faltando * ou parenteses!";
    if (nomes.empty()) return s;
    s += nomes.size() == 1 ? "\nNão é campo do arquivo: " : "\nNão são campos do arquivo: ";
    // Example: {"x", "y"} ends with "Não são campos do arquivo: "x", "y"".
    for (std::size_t j = 0; j < nomes.size(); ++j) s += (j ? ", \"" : "\"") + nomes[j] + "\"";
    return s;
}

int Coluna_Fator(const AnovaRun& run, int j) {
    if (j < 0 || j >= static_cast<int>(run.LB_Var.size())) return -1;
    return run.tab.fieldIndex(run.LB_Var[static_cast<std::size_t>(j)]);
}

std::size_t Posicao_Fator(const AnovaRun& run, int col) {
    // Returns LB_Var.size() when the column's field name is not among the factors.
    return static_cast<std::size_t>(std::find(run.LB_Var.begin(), run.LB_Var.end(), run.tab.fieldName(col)) - run.LB_Var.begin());
}

int Coluna_Resposta(const AnovaRun& run, int j) {
    if (j < 0 || j >= static_cast<int>(run.st.responses.size())) return -1;
    return run.tab.fieldIndex(run.st.responses[static_cast<std::size_t>(j)]);
}

void Ordena_Fatores(AnovaRun& run) {
    run.Grupos = Agrupa_Celulas(*run.celulas, posicoesDe(run, columnsOf(run, run.LB_Var)));
}

long double Transforma(AnovaState& st, int v, int t, long double y) {
    // Transformation 1 and below mean none (code 0); other codes are read at Transf_Var[v][t-1],
    // with v used as it stands.
    const int code = t <= 1 ? 0 : st.Transf_Var[static_cast<std::size_t>(v)][static_cast<std::size_t>(t - 1)];
    long double out = 0;
    if (Transforma_Codigo(code, y, out)) return out;
    st.Abandona = true;
    return 0;
}

void Totais_Resposta(AnovaRun& run, int v, int t) {
    AnovaState& st = run.st;
    run.v = v;
    run.t = t;
    // The memo and every cached result of the previous response are dropped first, since their
    // keys do not name the response.
    run.memo.clear();
    const int c = Coluna_Resposta(run, v - 1);
    if (c < 0)
        throw CommandError("Variável resposta não encontrada no arquivo: " +
                           (v >= 1 && v <= static_cast<int>(st.responses.size()) ? st.responses[static_cast<std::size_t>(v - 1)] : std::string()));
    // run.v and run.t are already recorded, so after a failure below SQ_Modelo with the same pair
    // does not call this again, and run.celulas stays empty.
    run.celulas.reset();
    run.termos.clear();
    run.desbalanceado = false;
    run.contagensDesiguais = false;
    run.glNominal.clear();
    run.falhaMQ.clear();
    run.Grupos = {};
    const int code = t <= 1 ? 0 : st.Transf_Var[static_cast<std::size_t>(v)][static_cast<std::size_t>(t - 1)];
    // Every factor of the model: a row missing any of them is left out. An analysis after one that
    // met a value outside its transformation's domain stops at once, with the same message.
    auto cel = std::make_shared<Celulas>();
    // A set Abandona stops the summing before any row is read, so one bad transformation ends the
    // analyses that follow it.
    if (st.Abandona || !Soma_Celulas(run.tab, fatoresDoModelo(run), c, code, *cel, run.progresso)) {
        st.Abandona = true;
        run.msg.showMessage(QString::fromUtf8("Operação ilegal na variável resposta\n"
                                              "Escolha uma opção de transformação adequada para os seus dados"));
        return;
    }
    long double N = cel->N;
    st.N_Obs = N;
    // The cells hold their means less cel->referencia, so the grand mean printed adds it back.
    st.Media_Geral = cel->referencia + cel->mediaGeral;
    st.SQ_Dentro = cel->sqDentro();
    st.SQ_Celulas = cel->sqEntre();
    st.SQ_Total = st.SQ_Dentro + st.SQ_Celulas;
    run.celulas = std::move(cel);
    if (N == 0) {
        N = 0.001L;
        run.msg.messageDlg(QString::fromUtf8("A variável em questão não possuí\ndados digitados no arquivo de dados!"),
                           MsgType::Warning, {Answer::Ok});
    }
    // Example: 12 observations give 11 total degrees of freedom.
    st.GL_Total = static_cast<std::int32_t>(roundHalfEven(N)) - 1;
}

long double SQ_Grupos(AnovaRun& run, std::int32_t& groups) {
    return sqGroups(run, columnsOf(run, run.LB_Var), groups);
}

long double SQ_Aninhado(AnovaRun& run, std::int32_t& gl) {
    const std::vector<int> all = columnsOf(run, run.LB_Var);
    // The cap keeps the block list within LB_Var when names were dropped by keepFields.
    const std::size_t p = std::min(run.LB_var2.size(), all.size());
    const std::vector<int> outer(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(p));
    return sqNested(run, outer, all, gl);
}

void SQ_Modelo(AnovaRun& run, int v, int t) {
    AnovaState& st = run.st;
    // Totals are rebuilt only when the response or the transformation differs from the one
    // run.celulas was built for.
    if (run.v != v || run.t != t) Totais_Resposta(run, v, t);
    for (int i = 1; i < st.Num_FV; ++i) {
        Var_Q_Anava& q = st.Q_Anava[static_cast<std::size_t>(i)];
        const std::uint8_t kind = st.Tipo_FV[static_cast<std::size_t>(i)] == KindError
                                      ? Tipo_Termo(lineText(st, i))
                                      : st.Tipo_FV[static_cast<std::size_t>(i)];
        if (kind == KindNested) {
            sqNestedLine(run, i - 1, q);
            continue;
        }
        Fatores_FV(run, i - 1);
        if (kind == KindInteraction) {
            sqInteraction(run, q);
        } else {
            std::int32_t groups = 0;
            q.SQ = SQ_Grupos(run, groups);
            q.GL = groups - 1;
            setQM(q);
        }
    }
    for (int i = 1; i < st.Num_FV; ++i) {
        Var_Q_Anava& q = st.Q_Anava[static_cast<std::size_t>(i)];
        // A line with no degrees of freedom gets zero sum and mean square; otherwise only a sum
        // below zero, which the subtractions of addSubsets can leave, is raised to zero.
        if (q.SQ < 0 || q.GL <= 0) {
            q.SQ = std::max(0.0L, q.GL <= 0 ? 0.0L : q.SQ);
            setQM(q);
        }
    }
    Ajusta_Minimos_Quadrados(run);
}

void SQ_Residuo(AnovaState& st) {
    const int L = st.Num_FV;
    if (L < 1) return;
    // The lines take their sums of squares from among the cells: what they leave of it joins the
    // part within the cells, which no line touches.
    long double entre = st.SQ_Celulas;
    // Example: 11 total degrees of freedom and lines of 2 and 3 leave 6 to the residual.
    std::int32_t gl = st.GL_Total;
    for (int i = 1; i < L; ++i) {
        entre -= st.Q_Anava[static_cast<std::size_t>(i)].SQ;
        gl -= st.Q_Anava[static_cast<std::size_t>(i)].GL;
    }
    const long double ss = st.SQ_Dentro + entre;
    Var_Q_Anava& q = st.Q_Anava[static_cast<std::size_t>(L)];
    // With under one degree of freedom left the residual is zero; a leftover below zero is raised
    // to zero.
    q.SQ = gl < 1 ? 0.0L : std::max(0.0L, ss);
    q.GL = gl;
    q.QM = gl < 1 ? 0.0L : q.SQ / gl;
}

bool Proxima_Comb(AnovaState& st, int m, int k) {
    auto& c = st.Comb_FV;
    // Advances Comb_FV[1..k] to the next k-subset of 1..m in lexicographic order, false after the
    // last; e.g. m=4, k=2: {1,4} finds Comb_FV[1]=1 below 3, raises it to 2 and sets Comb_FV[2] to
    // 3, giving {2,3}.
    for (int i = k; i >= 1; --i) {
        if (c[static_cast<std::size_t>(i)] < m - k + i) {
            ++c[static_cast<std::size_t>(i)];
            for (int j = i + 1; j <= k; ++j) c[static_cast<std::size_t>(j)] = c[static_cast<std::size_t>(j - 1)] + 1;
            return true;
        }
    }
    return false;
}

} // namespace quorel::anova
